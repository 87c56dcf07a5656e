// Peer for the encrypted-workbook comparison: Apache POI HSSF (Debian
// libapache-poi-java) reads a BIFF8 workbook, with a password when one is
// given, and prints every cell as "sheet TAB row TAB column TAB kind TAB value";
// formula cells give their cached value. Used as a black box only.
import java.io.File;
import org.apache.poi.hssf.record.crypto.Biff8EncryptionKey;
import org.apache.poi.hssf.usermodel.HSSFWorkbook;
import org.apache.poi.poifs.filesystem.POIFSFileSystem;
import org.apache.poi.ss.usermodel.Cell;
import org.apache.poi.ss.usermodel.CellType;
import org.apache.poi.ss.usermodel.Row;
import org.apache.poi.ss.usermodel.Sheet;

public class PoiCells {
    public static void main(String[] args) throws Exception {
        if (args.length < 1 || args.length > 2) {
            System.err.println("usage: PoiCells FILE.xls [PASSWORD]");
            System.exit(2);
        }
        if (args.length == 2)
            Biff8EncryptionKey.setCurrentUserPassword(args[1]);
        StringBuilder out = new StringBuilder();
        try (POIFSFileSystem fs = new POIFSFileSystem(new File(args[0]), true);
             HSSFWorkbook wb = new HSSFWorkbook(fs.getRoot(), false)) {
            for (int s = 0; s < wb.getNumberOfSheets(); s++) {
                Sheet sh = wb.getSheetAt(s);
                for (Row row : sh) {
                    for (Cell c : row) {
                        CellType t = c.getCellType();
                        if (t == CellType.FORMULA)
                            t = c.getCachedFormulaResultType();
                        String kind, value;
                        switch (t) {
                            case NUMERIC: kind = "n"; value = Double.toString(c.getNumericCellValue()); break;
                            case STRING: kind = "s"; value = escape(c.getRichStringCellValue().getString()); break;
                            case BOOLEAN: kind = "b"; value = c.getBooleanCellValue() ? "TRUE" : "FALSE"; break;
                            case ERROR: kind = "e"; value = Byte.toString(c.getErrorCellValue()); break;
                            default: continue;
                        }
                        out.append(s).append('\t').append(c.getRowIndex()).append('\t').append(c.getColumnIndex())
                           .append('\t').append(kind).append('\t').append(value).append('\n');
                    }
                }
            }
        }
        System.out.print(out);
    }

    static String escape(String s) {
        return s.replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n").replace("\r", "\\r");
    }
}

// Prints what Apache POI's HSSF (a black box here) reads as formula text:
// every formula cell and every defined name of the BIFF8 workbooks named on
// the command line. Used by compare_poi_formulas.py.
//
// Output, one line each, tab-separated, texts with \t \n \r \\ escaped:
//   file  PATH
//   sheet INDEX  NAME
//   cell  SHEET  ROW  COL  FORMULA            (or "!" and POI's message)
//   name  INDEX  NAME  SHEET  FORMULA         (SHEET: -1 workbook-wide)
//   error MESSAGE                              (the file could not be read)
import java.io.File;
import org.apache.poi.hssf.usermodel.HSSFName;
import org.apache.poi.hssf.usermodel.HSSFWorkbook;
import org.apache.poi.poifs.filesystem.POIFSFileSystem;
import org.apache.poi.ss.usermodel.Cell;
import org.apache.poi.ss.usermodel.CellType;
import org.apache.poi.ss.usermodel.Row;
import org.apache.poi.ss.usermodel.Sheet;

public class PoiFormulas {
    static String esc(String s) {
        if (s == null) return "";
        StringBuilder b = new StringBuilder();
        for (char c : s.toCharArray()) {
            switch (c) {
                case '\t': b.append("\\t"); break;
                case '\n': b.append("\\n"); break;
                case '\r': b.append("\\r"); break;
                case '\\': b.append("\\\\"); break;
                default: b.append(c);
            }
        }
        return b.toString();
    }

    public static void main(String[] args) {
        for (String path : args) {
            System.out.println("file\t" + path);
            try (POIFSFileSystem fs = new POIFSFileSystem(new File(path), true);
                 HSSFWorkbook wb = new HSSFWorkbook(fs.getRoot(), false)) {
                for (int s = 0; s < wb.getNumberOfSheets(); s++) {
                    Sheet sh = wb.getSheetAt(s);
                    System.out.println("sheet\t" + s + "\t" + esc(sh.getSheetName()));
                    for (Row row : sh) {
                        for (Cell c : row) {
                            if (c.getCellType() != CellType.FORMULA) continue;
                            String text;
                            try {
                                text = esc(c.getCellFormula());
                            } catch (Exception e) {
                                text = "!" + esc(String.valueOf(e.getMessage()));
                            }
                            System.out.println("cell\t" + s + "\t" + c.getRowIndex() + "\t" + c.getColumnIndex() + "\t" + text);
                        }
                    }
                }
                for (int i = 0; i < wb.getNumberOfNames(); i++) {
                    HSSFName n = wb.getNameAt(i);
                    String text;
                    try {
                        text = esc(n.getRefersToFormula());
                    } catch (Exception e) {
                        text = "!" + esc(String.valueOf(e.getMessage()));
                    }
                    System.out.println("name\t" + i + "\t" + esc(n.getNameName()) + "\t" + n.getSheetIndex() + "\t" + text);
                }
            } catch (Throwable e) {
                System.out.println("error\t" + esc(String.valueOf(e)));
            }
        }
    }
}

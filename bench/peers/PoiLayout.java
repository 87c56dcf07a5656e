// Apache POI's reading of the sheet layout records of BIFF8 workbooks, for
// compare_poi_layout.py. POI (Debian libapache-poi-java) parses each record
// of the workbook stream; this prints the fields it found, one line per
// record, tab-separated, grouped by worksheet (chart substreams skipped):
//
//   FILE <path>          then either "ERROR <message>" or the sheets
//   SHEET <n>            the n-th worksheet or macro sheet (0-based)
//   <RECORD> <fields>    see the cases below
//   VIEW 1, VIEW 0       the start and end of a custom view's settings
//
// Usage: java -cp POI_CLASSPATH:. PoiLayout FILE...
import java.io.File;
import java.io.InputStream;
import java.util.Iterator;
import java.util.List;
import org.apache.poi.hssf.record.*;
import org.apache.poi.poifs.filesystem.DirectoryNode;
import org.apache.poi.poifs.filesystem.POIFSFileSystem;
import org.apache.poi.ss.util.CellRangeAddress;

public class PoiLayout {
    static StringBuilder out = new StringBuilder();

    static void line(Object... fields) {
        for (int i = 0; i < fields.length; i++) {
            if (i > 0) out.append('\t');
            out.append(String.valueOf(fields[i]).replace("\\", "\\\\").replace("\t", "\\t").replace("\n", "\\n")
                    .replace("\r", "\\r"));
        }
        out.append('\n');
    }

    static int b(boolean v) { return v ? 1 : 0; }

    static void breaks(String tag, PageBreakRecord r) {
        StringBuilder s = new StringBuilder();
        Iterator<PageBreakRecord.Break> it = r.getBreaksIterator();
        while (it.hasNext()) {
            PageBreakRecord.Break x = it.next();
            s.append(x.main).append(',').append(x.subFrom).append(',').append(x.subTo).append(';');
        }
        line(tag, s);
    }

    // Records the factory leaves unparsed although POI has a class for them
    // (SCL outside a chart substream): parsed by that class.
    static org.apache.poi.hssf.record.Record known(UnknownRecord r) {
        if (r.getSid() != SCLRecord.sid) return r;
        RecordInputStream in = new RecordInputStream(new java.io.ByteArrayInputStream(r.serialize()));
        in.nextRecord();
        return new SCLRecord(in);
    }

    static void dump(File f) throws Exception {
        try (POIFSFileSystem fs = new POIFSFileSystem(f, true)) {
            DirectoryNode root = fs.getRoot();
            String name = null;
            for (String n : root.getEntryNames())
                if (n.equalsIgnoreCase("Workbook")) name = n;
            if (name == null) throw new Exception("no Workbook stream");
            List<org.apache.poi.hssf.record.Record> records;
            try (InputStream in = root.createDocumentInputStream(name)) {
                records = RecordFactory.createRecords(in);
            }
            int depth = 0, sheet = -1;
            boolean chart = false;
            for (org.apache.poi.hssf.record.Record r : records) {
                if (r instanceof BOFRecord) {
                    BOFRecord bof = (BOFRecord) r;
                    if (depth == 0 && bof.getType() != BOFRecord.TYPE_WORKBOOK && bof.getVersion() != 0x600)
                        throw new Exception("not BIFF8");
                    depth++;
                    if (bof.getType() == BOFRecord.TYPE_CHART) chart = true;
                    else if (depth == 1 && bof.getType() != BOFRecord.TYPE_WORKBOOK) line("SHEET", ++sheet);
                    continue;
                }
                if (r instanceof EOFRecord) {
                    if (depth > 0) depth--;
                    if (depth <= 1) chart = false;
                    continue;
                }
                if (sheet < 0 || depth == 0 || chart) continue;
                if (r instanceof UnknownRecord) r = known((UnknownRecord) r);
                if (r instanceof UserSViewBegin) {
                    line("VIEW", 1);
                } else if (r instanceof UserSViewEnd) {
                    line("VIEW", 0);
                } else if (r instanceof RowRecord) {
                    RowRecord x = (RowRecord) r;
                    line("ROW", x.getRowNumber(), x.getFirstCol(), x.getLastCol(), x.getHeight() & 0xFFFF,
                            x.getOptionFlags() & 0xFFFF, x.getXFIndex() & 0xFFF);
                } else if (r instanceof ColumnInfoRecord) {
                    ColumnInfoRecord x = (ColumnInfoRecord) r;
                    line("COLINFO", x.getFirstColumn(), x.getLastColumn(), x.getColumnWidth(), x.getXFIndex(),
                            b(x.getHidden()), x.getOutlineLevel(), b(x.getCollapsed()));
                } else if (r instanceof MergeCellsRecord) {
                    MergeCellsRecord x = (MergeCellsRecord) r;
                    for (int i = 0; i < x.getNumAreas(); i++) {
                        CellRangeAddress a = x.getAreaAt(i);
                        line("MERGED", a.getFirstRow(), a.getLastRow(), a.getFirstColumn(), a.getLastColumn());
                    }
                } else if (r instanceof WindowTwoRecord) {
                    WindowTwoRecord x = (WindowTwoRecord) r;
                    line("WINDOW2", x.getOptions() & 0xFFFF, x.getPageBreakZoom() & 0xFFFF,
                            x.getNormalZoom() & 0xFFFF, x.getRecordSize() - 4);
                } else if (r instanceof SCLRecord) {
                    SCLRecord x = (SCLRecord) r;
                    line("SCL", x.getNumerator() & 0xFFFF, x.getDenominator() & 0xFFFF);
                } else if (r instanceof PaneRecord) {
                    PaneRecord x = (PaneRecord) r;
                    line("PANE", x.getX() & 0xFFFF, x.getY() & 0xFFFF);
                } else if (r instanceof DefaultColWidthRecord) {
                    line("DEFCOLWIDTH", ((DefaultColWidthRecord) r).getColWidth());
                } else if (r instanceof DefaultRowHeightRecord) {
                    line("DEFAULTROWHEIGHT", ((DefaultRowHeightRecord) r).getRowHeight() & 0xFFFF);
                } else if (r instanceof CalcCountRecord) {
                    line("CALCCOUNT", ((CalcCountRecord) r).getIterations() & 0xFFFF);
                } else if (r instanceof RefModeRecord) {
                    line("REFMODE", ((RefModeRecord) r).getMode());
                } else if (r instanceof DeltaRecord) {
                    line("DELTA", Double.toString(((DeltaRecord) r).getMaxChange()));
                } else if (r instanceof IterationRecord) {
                    line("ITERATION", b(((IterationRecord) r).getIteration()));
                } else if (r instanceof GridsetRecord) {
                    line("GRIDSET", b(((GridsetRecord) r).getGridset()));
                } else if (r instanceof GutsRecord) {
                    GutsRecord x = (GutsRecord) r;
                    line("GUTS", x.getLeftRowGutter() & 0xFFFF, x.getTopColGutter() & 0xFFFF,
                            x.getRowLevelMax() & 0xFFFF, x.getColLevelMax() & 0xFFFF);
                } else if (r instanceof WSBoolRecord) {
                    WSBoolRecord x = (WSBoolRecord) r;
                    // POI's first byte is the record's second one.
                    line("WSBOOL", (x.getWSBool2() & 0xFF) | (x.getWSBool1() & 0xFF) << 8);
                } else if (r instanceof LeftMarginRecord) {
                    line("MARGIN", "Left", Double.toString(((LeftMarginRecord) r).getMargin()));
                } else if (r instanceof RightMarginRecord) {
                    line("MARGIN", "Right", Double.toString(((RightMarginRecord) r).getMargin()));
                } else if (r instanceof TopMarginRecord) {
                    line("MARGIN", "Top", Double.toString(((TopMarginRecord) r).getMargin()));
                } else if (r instanceof BottomMarginRecord) {
                    line("MARGIN", "Bottom", Double.toString(((BottomMarginRecord) r).getMargin()));
                } else if (r instanceof PrintHeadersRecord) {
                    line("PRINTHEADERS", b(((PrintHeadersRecord) r).getPrintHeaders()));
                } else if (r instanceof PrintGridlinesRecord) {
                    line("PRINTGRIDLINES", b(((PrintGridlinesRecord) r).getPrintGridlines()));
                } else if (r instanceof HCenterRecord) {
                    line("HCENTER", b(((HCenterRecord) r).getHCenter()));
                } else if (r instanceof VCenterRecord) {
                    line("VCENTER", b(((VCenterRecord) r).getVCenter()));
                } else if (r instanceof HeaderRecord) {
                    line("HEADER", ((HeaderRecord) r).getText());
                } else if (r instanceof FooterRecord) {
                    line("FOOTER", ((FooterRecord) r).getText());
                } else if (r instanceof PrintSetupRecord) {
                    PrintSetupRecord x = (PrintSetupRecord) r;
                    line("SETUP", x.getPaperSize() & 0xFFFF, x.getScale() & 0xFFFF, x.getPageStart() & 0xFFFF,
                            x.getOptions() & 0xFFFF, x.getHResolution() & 0xFFFF,
                            Double.toString(x.getHeaderMargin()), Double.toString(x.getFooterMargin()),
                            x.getCopies() & 0xFFFF);
                } else if (r instanceof HorizontalPageBreakRecord) {
                    breaks("HBREAKS", (PageBreakRecord) r);
                } else if (r instanceof VerticalPageBreakRecord) {
                    breaks("VBREAKS", (PageBreakRecord) r);
                } else if (r instanceof HyperlinkRecord) {
                    HyperlinkRecord x = (HyperlinkRecord) r;
                    line("HLINK", x.getFirstRow(), x.getFirstColumn(), b(x.isUrlLink()), x.getLabel(),
                            x.getAddress(), x.getTextMark());
                }
            }
        }
    }

    public static void main(String[] args) {
        for (String path : args) {
            out.setLength(0);
            line("FILE", path);
            int mark = out.length();
            try {
                dump(new File(path));
            } catch (Throwable e) {
                out.setLength(mark);
                line("ERROR", e.getClass().getSimpleName() + ": " + e.getMessage());
            }
            System.out.print(out);
        }
    }
}

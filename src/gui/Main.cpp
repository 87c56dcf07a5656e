#include "Main.h"

#include "codegen/LineSink.h"
#include "model/Exception.h"

#include "codegen/PascalText.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEvent>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QFontDatabase>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QSaveFile>
#include <QScreen>
#include <QShortcut>
#include <QStatusBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <new>
#include <stdexcept>

namespace {

constexpr int PaneTop = 144;

const QString ToolName = QStringLiteral("Tabulon: Excel workbook to Pascal unit");

// The pane is filled in pieces of about this many bytes of the unit, one per
// turn of the event loop: a piece takes the text document some tens of
// milliseconds, so the window answers while a large unit arrives.
constexpr size_t FillPiece = size_t(128) << 10;

// Collects the generated lines, each ended by a line feed.
class TTextSink : public TLineSink {
public:
    explicit TTextSink(std::string& Text) : FText(Text) {}
    void AddLine(std::string_view Line) override
    {
        FText.append(Line);
        FText += '\n';
    }

private:
    std::string& FText;
};

// A failed command: what failed for which file, in plain words.
class TCommandError : public std::runtime_error {
public:
    TCommandError(const QString& Summary, const char* Detail) : std::runtime_error(Detail), FSummary(Summary) {}
    const QString& Summary() const { return FSummary; }

private:
    QString FSummary;
};


// The local files among dropped URLs.
QStringList LocalFiles(const QMimeData* Data)
{
    QStringList Files;
    if (Data && Data->hasUrls())
        for (const QUrl& Url : Data->urls())
            if (Url.isLocalFile())
                Files << Url.toLocalFile();
    return Files;
}

// Messages of the reader break lines with a bare CR; a message box wants LF.
QString MessageForDisplay(const char* What)
{
    QString Message = QString::fromUtf8(What);
    Message.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    Message.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return Message;
}

QPushButton* MakeButton(QWidget* Parent, const char* Caption, int Left, int Top, int Width, int Height)
{
    auto* Button = new QPushButton(QString::fromUtf8(Caption), Parent);
    Button->setGeometry(Left, Top, Width, Height);
    // Enter on a button that has the focus presses it, as in dialogs.
    Button->setAutoDefault(true);
    return Button;
}

// The window's layout was drawn for a narrow 8-point face; where the system's
// face is wider, a caption gets the room it needs instead of being clipped.
QCheckBox* MakeCheckBox(QWidget* Parent, const char* Caption, int Left, int Top)
{
    auto* Box = new QCheckBox(QString::fromUtf8(Caption), Parent);
    Box->setGeometry(Left, Top, std::max(97, Box->sizeHint().width()), 17);
    Box->setChecked(true);
    return Box;
}

QLabel* MakeLabel(QWidget* Parent, const char* Caption, int Left, int Top)
{
    auto* Label = new QLabel(QString::fromUtf8(Caption), Parent);
    Label->move(Left, Top);
    Label->adjustSize();
    return Label;
}

} // namespace

TfrmMain::TfrmMain(QWidget* Parent) : QMainWindow(Parent)
{
    setWindowTitle(ToolName);
    QFont Face(QStringLiteral("Tahoma"));
    Face.setStyleHint(QFont::SansSerif);
    Face.setPointSize(8);
    setFont(Face);

    // The controls sit at fixed places on a plain client area; only the pane
    // follows the window's size (see eventFilter).
    FClient = new QWidget(this);
    setCentralWidget(FClient);
    FClient->installEventFilter(this);

    Label1 = MakeLabel(FClient, "Excel file", 8, 12);
    edExcelfile = new QLineEdit(QString::fromUtf8(TABULON_SAMPLE_BOOK), FClient);
    edExcelfile->setGeometry(72, 8, 317, 21);
    Button1 = MakeButton(FClient, "...", 392, 8, 21, 21);

    Label2 = MakeLabel(FClient, "PAS file", 8, 44);
    edPasFile = new QLineEdit(QDir::toNativeSeparators(QDir::homePath() + QStringLiteral("/ExcelFile.pas")), FClient);
    edPasFile->setGeometry(72, 36, 317, 21);
    Button4 = MakeButton(FClient, "...", 392, 36, 21, 21);

    Label3 = new QLabel(QStringLiteral("  Include:"), FClient);
    Label3->setGeometry(8, 64, 225, 13);
    Label3->setAutoFillBackground(true);
    QPalette Heading = Label3->palette();
    Heading.setColor(QPalette::Window, QColor(0x80, 0x80, 0x80));
    Heading.setColor(QPalette::WindowText, Qt::white);
    Label3->setPalette(Heading);

    cbFormatting = MakeCheckBox(FClient, "Cell formatting", 8, 80);
    cbColumns = MakeCheckBox(FClient, "Column widths", 8, 100);
    cbRows = MakeCheckBox(FClient, "Row heights", 8, 120);
    cbValues = MakeCheckBox(FClient, "Cell values", 124, 80);
    cbMerged = MakeCheckBox(FClient, "Merged cells", 124, 100);

    Button2 = MakeButton(FClient, "Create code", 500, 8, 115, 25);
    Button5 = MakeButton(FClient, "Save file", 500, 36, 115, 25);
    Button6 = MakeButton(FClient, "Copy to Clipboard", 500, 64, 115, 25);
    Button3 = MakeButton(FClient, "Exit", 500, 112, 115, 25);

    Memo = new QPlainTextEdit(FClient);
    Memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    Memo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    Memo->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    // Tab moves on to the next control, as in the other edit boxes.
    Memo->setTabChangesFocus(true);

    StatusBar1 = new QStatusBar(this);
    setStatusBar(StatusBar1);
    FProgress = new QProgressBar(StatusBar1);
    FProgress->setRange(0, 100);
    FProgress->setMaximumWidth(200);
    FProgress->setMaximumHeight(14);
    FProgress->setVisible(false);
    StatusBar1->addPermanentWidget(FProgress);

    QWidget* const TabOrder[] = {edExcelfile, Button1, edPasFile, Button4, cbFormatting, cbColumns, cbRows,
                                 cbValues, cbMerged, Button2, Button5, Button6, Button3, Memo};
    for (size_t I = 1; I < std::size(TabOrder); ++I)
        setTabOrder(TabOrder[I - 1], TabOrder[I]);
    edExcelfile->setFocus();

    dlgOpen = new QFileDialog(this);
    dlgOpen->setAcceptMode(QFileDialog::AcceptOpen);
    dlgOpen->setFileMode(QFileDialog::ExistingFile);
    dlgOpen->setNameFilters({QStringLiteral("Excel files (*.xls)"), QStringLiteral("All files (*)")});

    dlgSave = new QFileDialog(this);
    dlgSave->setAcceptMode(QFileDialog::AcceptSave);
    dlgSave->setFileMode(QFileDialog::AnyFile);
    dlgSave->setOption(QFileDialog::DontConfirmOverwrite, false);
    dlgSave->setSizeGripEnabled(true);
    dlgSave->setNameFilters({QStringLiteral("Pascal files (*.pas)"), QStringLiteral("All files (*)")});

    ConnectCommand(Button1, &TfrmMain::Button1Click, QKeySequence(Qt::CTRL | Qt::Key_O),
                   QStringLiteral("Choose the workbook to read"));
    ConnectCommand(Button4, &TfrmMain::Button4Click, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_O),
                   QStringLiteral("Choose the unit file (its name is the unit's name)"));
    ConnectCommand(Button2, &TfrmMain::Button2Click, QKeySequence(Qt::Key_F5),
                   QStringLiteral("Read the workbook and write its unit into the pane (Enter)"));
    ConnectCommand(Button5, &TfrmMain::Button5Click, QKeySequence(Qt::CTRL | Qt::Key_S),
                   QStringLiteral("Write the pane to the unit file"));
    ConnectCommand(Button6, &TfrmMain::Button6Click, QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C),
                   QStringLiteral("Copy the pane to the clipboard"));
    ConnectCommand(Button3, &TfrmMain::Button3Click, QKeySequence(Qt::CTRL | Qt::Key_Q),
                   QStringLiteral("Close the window"));
    // Enter anywhere outside the pane and the other buttons creates the code.
    Button2->setDefault(true);

    // A file dropped anywhere on the window names the workbook or the unit
    // file; the edit boxes and the pane would otherwise take it as text.
    setAcceptDrops(true);
    for (QObject* Target : {static_cast<QObject*>(edExcelfile), static_cast<QObject*>(edPasFile),
                            static_cast<QObject*>(Memo->viewport())})
        Target->installEventFilter(this);

    FFillTimer = new QTimer(this);
    FFillTimer->setInterval(0);
    connect(FFillTimer, &QTimer::timeout, this, [this] { FillStep(); });
    // Any change of the pane but our own filling (typing, a paste) leaves the
    // generated text behind: from then on the pane's own lines count.
    connect(Memo, &QPlainTextEdit::textChanged, this, [this] {
        if (!FFilling)
            FUnitInPane = false;
    });

    ShowError = [this](const QString& Message) { ErrorBox(Message)->exec(); };
    AskPassword = [this](const QString& Path, bool Again) -> std::optional<QString> {
        const QString Prompt = (Again ? QStringLiteral("The password is not right.\n") : QString()) +
                               QStringLiteral("Password of %1:").arg(QDir::toNativeSeparators(Path));
        bool Ok = false;
        // The read's wait cursor is not for the question.
        QApplication::setOverrideCursor(Qt::ArrowCursor);
        const QString Given =
            QInputDialog::getText(this, windowTitle(), Prompt, QLineEdit::Password, QString(), &Ok);
        QApplication::restoreOverrideCursor();
        if (!Ok)
            return std::nullopt;
        return Given;
    };

    XLS.LoadDesignTimeValues();
    XLS.OnProgress = [this](int Percent) { ShowProgress(Percent); };

    setMinimumSize(630, 215);
    resize(630, 652);
    if (const QScreen* Screen = screen())
        move(Screen->availableGeometry().center() - rect().center());
}

TfrmMain::~TfrmMain()
{
    XLS.OnProgress = nullptr;
}

bool TfrmMain::eventFilter(QObject* Watched, QEvent* Event)
{
    if (Watched == FClient && Event->type() == QEvent::Resize)
        Memo->setGeometry(0, PaneTop, FClient->width(), std::max(0, FClient->height() - PaneTop));
    if (Watched != FClient) {
        // Dragged files go to the window's drop handling; dragged text keeps
        // going into the edit boxes and the pane.
        switch (Event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* Drag = static_cast<QDragMoveEvent*>(Event);
            if (LocalFiles(Drag->mimeData()).isEmpty())
                break;
            Drag->acceptProposedAction();
            return true;
        }
        case QEvent::Drop: {
            auto* Drop = static_cast<QDropEvent*>(Event);
            if (LocalFiles(Drop->mimeData()).isEmpty())
                break;
            dropEvent(Drop);
            return true;
        }
        default:
            break;
        }
    }
    return QMainWindow::eventFilter(Watched, Event);
}

void TfrmMain::dragEnterEvent(QDragEnterEvent* Event)
{
    if (!LocalFiles(Event->mimeData()).isEmpty())
        Event->acceptProposedAction();
}

void TfrmMain::dropEvent(QDropEvent* Event)
{
    TakeDroppedFiles(Event->mimeData()->urls());
    Event->acceptProposedAction();
}

void TfrmMain::TakeDroppedFiles(const QList<QUrl>& Urls)
{
    for (const QUrl& Url : Urls) {
        if (!Url.isLocalFile())
            continue;
        const QString Path = QDir::toNativeSeparators(Url.toLocalFile());
        if (Path.endsWith(QLatin1String(".pas"), Qt::CaseInsensitive))
            edPasFile->setText(Path);
        else
            edExcelfile->setText(Path);
    }
}

void TfrmMain::keyPressEvent(QKeyEvent* Event)
{
    // Enter that no control took (the pane and the buttons take their own).
    if (Event->key() == Qt::Key_Return || Event->key() == Qt::Key_Enter) {
        Button2->click();
        Event->accept();
        return;
    }
    QMainWindow::keyPressEvent(Event);
}

void TfrmMain::closeEvent(QCloseEvent* Event)
{
    StopFilling();
    QMainWindow::closeEvent(Event);
}

void TfrmMain::ConnectCommand(QPushButton* Button, void (TfrmMain::*Handler)(), const QKeySequence& Key,
                              const QString& Tip)
{
    connect(Button, &QPushButton::clicked, this, [this, Handler] { RunCommand(Handler); });
    auto* Shortcut = new QShortcut(Key, this);
    connect(Shortcut, &QShortcut::activated, Button, &QPushButton::click);
    Button->setToolTip(Tip + QStringLiteral(" \u2013 ") + Key.toString(QKeySequence::NativeText));
}

void TfrmMain::RunCommand(void (TfrmMain::*Handler)())
{
    QString Message;
    try {
        (this->*Handler)();
        return;
    } catch (const TCommandError& E) {
        Message = E.Summary() + QStringLiteral("\n\n") + MessageForDisplay(E.what());
    } catch (const std::bad_alloc&) {
        Message = QStringLiteral("Out of memory");
    } catch (const std::exception& E) {
        Message = MessageForDisplay(E.what());
    }
    if (ShowError)
        ShowError(Message);
}

std::unique_ptr<QMessageBox> TfrmMain::ErrorBox(const QString& Message)
{
    const qsizetype Split = Message.indexOf(QLatin1String("\n\n"));
    auto Box = std::make_unique<QMessageBox>(QMessageBox::Critical, windowTitle(),
                                             Split < 0 ? Message : Message.left(Split), QMessageBox::Ok, this);
    if (Split >= 0)
        Box->setInformativeText(Message.mid(Split + 2));
    return Box;
}

void TfrmMain::SetCaption(const QString& Book)
{
    const QString Name = QFileInfo(Book).fileName();
    setWindowTitle(Name.isEmpty() ? ToolName : Name + QStringLiteral(" \u2013 ") + ToolName);
}

void TfrmMain::ShowProgress(int Percent)
{
    FProgress->setValue(std::clamp(Percent, 0, 100));
    // Keeps the window painted during a long read. User input stays queued:
    // a click on "Create code" now would clear the model under the reader.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

TUnitOptions TfrmMain::UnitOptions() const
{
    TUnitOptions Options;
    Options.Formatting = cbFormatting->isChecked();
    Options.Values = cbValues->isChecked();
    Options.Merged = cbMerged->isChecked();
    Options.Columns = cbColumns->isChecked();
    Options.Rows = cbRows->isChecked();
    Options.PasFile = edPasFile->text().toStdString();
    return Options;
}

void TfrmMain::GenerateUnit()
{
    StopFilling();
    FUnit.clear();
    // The pane shows what was generated also when generation stops with an
    // error: the lines written so far.
    struct TFillAtEnd {
        TfrmMain& Form;
        ~TFillAtEnd()
        {
            try {
                Form.StartFilling();
            } catch (...) {
                // Out of memory while showing the text: the pane stays empty
                // rather than ending the program.
            }
        }
    } Fill{*this};
    TTextSink Sink(FUnit);
    ::GenerateUnit(XLS, UnitOptions(), Sink);
}

bool TfrmMain::Filling() const
{
    return FFillTimer->isActive();
}

void TfrmMain::StartFilling()
{
    FFilling = true;
    Memo->setReadOnly(true);
    Memo->setUndoRedoEnabled(false);
    Memo->clear();
    FFilled = 0;
    FUnitInPane = true;
    FillStep();
    if (FFilled < FUnit.size()) {
        FProgress->setValue(0);
        FProgress->setVisible(true);
        StatusBar1->showMessage(QStringLiteral("Filling the pane..."));
        FFillTimer->start();
    }
}

void TfrmMain::FillStep()
{
    if (!FFilling)
        return;
    size_t End = std::min(FUnit.size(), FFilled + FillPiece);
    // A piece ends after a line feed, so the pane never splits a line.
    if (End < FUnit.size()) {
        const size_t Feed = FUnit.rfind('\n', End - 1);
        End = Feed == std::string::npos || Feed < FFilled ? FUnit.size() : Feed + 1;
    }
    // The last line feed ends the last line and starts no further one.
    const size_t Stop = End == FUnit.size() && End > FFilled && FUnit[End - 1] == '\n' ? End - 1 : End;
    QTextCursor Cursor(Memo->document());
    Cursor.movePosition(QTextCursor::End);
    Cursor.insertText(QString::fromUtf8(FUnit.data() + FFilled, static_cast<qsizetype>(Stop - FFilled)));
    FFilled = End;
    if (FFilled < FUnit.size()) {
        FProgress->setValue(static_cast<int>(100.0 * static_cast<double>(FFilled) / static_cast<double>(FUnit.size())));
        return;
    }
    EndFillingShown();
    FFilling = false;
    Memo->setUndoRedoEnabled(true);
    Memo->setReadOnly(false);
    Memo->document()->setModified(false);
}

void TfrmMain::FinishFilling()
{
    while (FFilling)
        FillStep();
}

void TfrmMain::EndFillingShown()
{
    if (FFillTimer->isActive()) {
        FFillTimer->stop();
        FProgress->setVisible(false);
        StatusBar1->clearMessage();
    }
    if (FFillHoldsCursor) {
        QApplication::restoreOverrideCursor();
        FFillHoldsCursor = false;
    }
}

void TfrmMain::StopFilling()
{
    EndFillingShown();
    if (FFilling) {
        FFilling = false;
        FUnitInPane = false;
        Memo->setUndoRedoEnabled(true);
        Memo->setReadOnly(false);
    }
}

QStringList TfrmMain::PaneLines() const
{
    if (FUnitInPane) {
        QStringList Lines = QString::fromUtf8(FUnit.data(), static_cast<qsizetype>(FUnit.size())).split(QLatin1Char('\n'));
        Lines.removeLast(); // after the last line feed
        return Lines;
    }
    // The raw text keeps non-breaking spaces, which toPlainText() would turn
    // into plain blanks inside the unit's string literals.
    QStringList Lines = Memo->document()->toRawText().split(QChar::ParagraphSeparator);
    // A line break at the very end does not start another line.
    if (!Lines.isEmpty() && Lines.last().isEmpty())
        Lines.removeLast();
    return Lines;
}

QString TfrmMain::PaneText() const
{
    QString Text;
    for (const QString& Line : PaneLines()) {
        Text += Line;
        Text += QLatin1String("\r\n");
    }
    return Text;
}

void TfrmMain::Button1Click()
{
    dlgOpen->selectFile(edExcelfile->text());
    if (dlgOpen->exec() == QDialog::Accepted && !dlgOpen->selectedFiles().isEmpty())
        edExcelfile->setText(QDir::toNativeSeparators(dlgOpen->selectedFiles().first()));
}

void TfrmMain::Button4Click()
{
    dlgSave->selectFile(edPasFile->text());
    if (dlgSave->exec() == QDialog::Accepted && !dlgSave->selectedFiles().isEmpty())
        edPasFile->setText(QDir::toNativeSeparators(dlgSave->selectedFiles().first()));
}

void TfrmMain::Button2Click()
{
    const QString Book = edExcelfile->text();
    // The pane keeps its text when the read fails, so a unit still arriving
    // arrives whole first.
    FinishFilling();
    // The wait cursor while the workbook is read and the unit written; a unit
    // that then still fills the pane keeps the busy cursor until it is in.
    struct TWaitCursor {
        TfrmMain& Form;
        explicit TWaitCursor(TfrmMain& F) : Form(F) { QApplication::setOverrideCursor(Qt::WaitCursor); }
        ~TWaitCursor()
        {
            if (Form.Filling()) {
                QApplication::changeOverrideCursor(Qt::BusyCursor);
                Form.FFillHoldsCursor = true;
            } else {
                QApplication::restoreOverrideCursor();
            }
        }
    } Busy(*this);
    StatusBar1->clearMessage();
    XLS.Clear();
    XLS.ClearSheets();
    XLS.Filename = QFile::encodeName(Book).toStdString();
    try {
        struct TProgressShown {
            QProgressBar* Bar;
            explicit TProgressShown(QProgressBar* B) : Bar(B)
            {
                Bar->setValue(0);
                Bar->setVisible(true);
            }
            ~TProgressShown() { Bar->setVisible(false); }
        } Shown(FProgress);
        ReadAskingForPassword();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& E) {
        throw TCommandError(Book.isEmpty() ? QStringLiteral("Cannot read a workbook: the Excel file box is empty.")
                                           : QStringLiteral("Cannot read the workbook \"%1\".").arg(Book),
                            E.what());
    }
    SetCaption(Book);
    try {
        GenerateUnit();
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception& E) {
        throw TCommandError(QStringLiteral("Cannot write the unit of the workbook \"%1\".").arg(Book), E.what());
    }
    const TUnitOptions Options = UnitOptions();
    const std::string Given = UnitNameFromPath(Options.PasFile);
    const std::string Name = UnitName(Options);
    if (Name != Given)
        StatusBar1->showMessage(QStringLiteral("The unit is named %1: \"%2\" is not a Pascal identifier.")
                                    .arg(QString::fromStdString(Name), QString::fromStdString(Given)));
}

void TfrmMain::ReadAskingForPassword()
{
    XLS.Password.clear();
    for (;;) {
        try {
            XLS.Read();
            return;
        } catch (const Exception&) {
            // An encrypted workbook that no password given so far opens: ask
            // for one. When the user cancels, the read's refusal is shown.
            if (!XLS.PasswordRequired || !AskPassword)
                throw;
            const std::optional<QString> Given = AskPassword(edExcelfile->text(), !XLS.Password.empty());
            if (!Given)
                throw;
            XLS.Password = Given->toStdString();
        }
    }
}

void TfrmMain::Button5Click()
{
    const QString Path = edPasFile->text();
    const QString Summary = QStringLiteral("Cannot save the unit to \"%1\".").arg(Path);
    QSaveFile File(Path);
    // Replaces a writable file in a folder where no temporary file can be made.
    File.setDirectWriteFallback(true);
    if (!File.open(QIODevice::WriteOnly))
        throw TCommandError(Summary, ("Cannot create file \"" + Path.toStdString() + "\": " +
                                      File.errorString().toStdString()).c_str());
    QByteArray Bytes;
    if (FUnitInPane) {
        // The generated text as it stands, without a detour through the pane.
        Bytes.reserve(static_cast<qsizetype>(FUnit.size() + FUnit.size() / 16));
        size_t Start = 0;
        for (size_t Feed; (Feed = FUnit.find('\n', Start)) != std::string::npos; Start = Feed + 1) {
            Bytes.append(FUnit.data() + Start, static_cast<qsizetype>(Feed - Start));
            Bytes.append("\r\n", 2);
        }
    } else {
        Bytes = PaneText().toUtf8();
    }
    if (File.write(Bytes) != Bytes.size() || !File.commit())
        throw TCommandError(Summary, ("Cannot write file \"" + Path.toStdString() + "\": " +
                                      File.errorString().toStdString()).c_str());
}

void TfrmMain::Button6Click()
{
    QGuiApplication::clipboard()->setText(PaneText());
}

void TfrmMain::Button3Click()
{
    close();
}

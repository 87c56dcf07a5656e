#pragma once
// TfrmMain: the tool's one window. The user names a workbook and a unit file,
// ticks the sections the unit is to contain and presses "Create code"; the
// component XLS reads the workbook and the generator writes the unit into the
// pane, which "Save file" and "Copy to Clipboard" take as it stands.

#include "codegen/UnitGenerator.h"
#include "model/Tabulon.h"

#include <QMainWindow>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <string>

class QCheckBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QMessageBox;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;
class QStatusBar;
class QTimer;
class QUrl;

class TfrmMain : public QMainWindow {
    Q_OBJECT
public:
    explicit TfrmMain(QWidget* Parent = nullptr);
    ~TfrmMain() override;

    // The controls, owned by the window through Qt's parent chain.
    QLabel* Label1;
    QLineEdit* edExcelfile;
    QPushButton* Button1;
    QLabel* Label2;
    QLineEdit* edPasFile;
    QPushButton* Button4;
    QLabel* Label3;
    QCheckBox* cbFormatting;
    QCheckBox* cbColumns;
    QCheckBox* cbRows;
    QCheckBox* cbValues;
    QCheckBox* cbMerged;
    QPushButton* Button2;
    QPushButton* Button5;
    QPushButton* Button6;
    QPushButton* Button3;
    QPlainTextEdit* Memo;
    QStatusBar* StatusBar1;
    QFileDialog* dlgOpen;
    QFileDialog* dlgSave;

    TTabulon XLS;

    // Shows the message of a failed command: a first line that says what
    // failed for which file, then (after a blank line) the failure's own
    // message. A message box by default; tests put their own here to read
    // the message without a modal dialog.
    std::function<void(const QString& Message)> ShowError;
    // The box the default ShowError shows: the first line as its text, the
    // rest as the text below it.
    std::unique_ptr<QMessageBox> ErrorBox(const QString& Message);
    // Asks for the password of the workbook at Path, which no password given
    // so far opened (Again: one was given and was wrong); nothing when the
    // user cancels. A dialog by default; tests put their own here.
    std::function<std::optional<QString>(const QString& Path, bool Again)> AskPassword;

    // The options the check boxes and the unit path stand for.
    TUnitOptions UnitOptions() const;
    // Replaces the pane's text with the unit for what XLS holds. A large unit
    // fills the pane in steps from the event loop, so the window keeps
    // answering; the pane is read-only until it is full.
    void GenerateUnit();
    // Whether the pane is still being filled; FinishFilling fills the rest at once.
    bool Filling() const;
    void FinishFilling();
    // The pane's lines as "Save file" and "Copy to Clipboard" take them.
    QStringList PaneLines() const;
    // Those lines, each followed by CR LF.
    QString PaneText() const;
    // Puts a dropped file's path into the workbook box (a .pas file: the unit box).
    void TakeDroppedFiles(const QList<QUrl>& Urls);

public slots:
    // The handlers raise on failure; every button reaches them through
    // RunCommand, which shows the message and lets the program go on.
    void Button1Click(); // "..." beside the workbook path
    void Button4Click(); // "..." beside the unit path
    void Button2Click(); // "Create code"
    void Button5Click(); // "Save file"
    void Button6Click(); // "Copy to Clipboard"
    void Button3Click(); // "Exit"

protected:
    bool eventFilter(QObject* Watched, QEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void dragEnterEvent(QDragEnterEvent* Event) override;
    void dropEvent(QDropEvent* Event) override;
    void closeEvent(QCloseEvent* Event) override;

private:
    // The window's one error handler: runs a command and shows the message
    // of any failure that escapes it.
    void RunCommand(void (TfrmMain::*Handler)());
    void ConnectCommand(QPushButton* Button, void (TfrmMain::*Handler)(), const QKeySequence& Key,
                        const QString& Tip);
    void ShowProgress(int Percent);
    // XLS.Read, asking for a password while the workbook needs one.
    void ReadAskingForPassword();
    void SetCaption(const QString& Book);
    void StartFilling();
    void FillStep();
    void StopFilling();
    void EndFillingShown();

    QWidget* FClient;
    QProgressBar* FProgress;
    QTimer* FFillTimer;
    // The generated unit, every line ended by a line feed; what the pane holds
    // (or, while it fills, will hold) as long as FUnitInPane is set.
    std::string FUnit;
    size_t FFilled = 0;
    bool FUnitInPane = false;
    bool FFilling = false;
    // The busy cursor is shown until the pane is full.
    bool FFillHoldsCursor = false;
};

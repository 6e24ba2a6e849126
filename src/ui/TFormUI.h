#pragma once
// The main window: tool bar, the two editor pages built from the field table, hint line, gauge,
// version labels, function-key buttons and menus. It is thin: every key, click, item choice and
// focus change goes to the editor model, and after each action the window mirrors what the model
// shows. Boxes and focus the model asks for are shown once the focus change that caused them has
// finished (a queued call), never from inside a focus handler.

#include "Binders.h"
#include "CoreCommands.h"
#include "PagerPort.h"
#include "PortSettings.h"

#include "editor/EditorModel.h"
#include "editor/SetEditorModel.h"
#include "files/CodeplugFile.h"
#include "link/PagerProtocol.h"

#include <QMainWindow>
#include <QSettings>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QAction;
class QIcon;
class QLabel;
class QMenu;
class QProgressBar;
class QPushButton;
class QTabWidget;
class QToolBar;
class MainHelpDriver;
class TFormEditor;
class TFormHelp;

namespace tarnholm {

// What the window needs from outside; every part has a default for the real program.
struct TFormUIOptions {
    // Folder of TarnholmP.ini and of the ports/COMn links.
    std::filesystem::path settingsDir;
    // The folder the file dialogs start in.
    std::filesystem::path dialogDir;
    // --port DEVICE: this device for this run; the settings file is read but not written.
    std::optional<std::string> portOverride;
    // Message boxes; nullptr: QMessageBox.
    Prompter* prompter = nullptr;
    // The port object for a device; empty: TSerial with the window's clock.
    PortFactory portFactory;
    // The open and save dialogs: the chosen file name or nothing for Cancel; empty: QFileDialog.
    std::function<std::optional<std::string>()> chooseOpenName;
    std::function<std::optional<std::string>()> chooseSaveName;
    // Test only: the dialogs are Qt's own widgets instead of the platform's.
    bool nonNativeDialogs = false;
    // The user's own settings of this program (e.g. "Verify after programming"), never
    // TarnholmP.ini; empty: the user's configuration folder.
    std::filesystem::path userConfigFile;
};

class TFormUI : public QMainWindow, private ControlActions {
    Q_OBJECT

public:
    explicit TFormUI(TFormUIOptions options, QWidget* parent = nullptr);
    ~TFormUI() override;

    EditorModel& model() { return *m_model; }
    CodeplugImage& image() { return m_image; }
    EditorState& state() { return m_state; }
    // The port object in use (null before the window is first shown).
    PagerPort* port() const { return m_port.get(); }
    const PortSettings& portSettings() const { return m_settings; }
    bool transferRunning() const { return m_busy; }
    // The control of a row name (as findChild would find it).
    QWidget* control(const std::string& name) const;

    // Commands, as the tool bar, the menus and the function-key buttons start them.
    void loadCodeplug(bool commitFirst);
    void saveCodeplug(bool commitFirst, bool resetFocusAfter);
    void readPager(bool commitFirst);
    void programPager(bool commitFirst);
    void showAbout();
    void choosePort(int n);
    void setPageFromMenu(int page);
    void pageUp();
    void pageDown();

    // Runs the focus change waiting in the queue now (tests and commands use it).
    void flushFocus();

    // The Set dialog of a code (0..5) with the groups it shows, modal; returns once it is closed.
    void openSetDialog(int code, bool extendIdVisible, bool voiceSegmentVisible);
    // F1 (the hidden Help item): the help topic of the focused field.
    void helpKey();
    TFormEditor* setDialog() const { return m_formEditor; }
    TFormHelp* helpWindow() const { return m_formHelp; }
    MainHelpDriver* helpDriver() const { return m_helpDriver; }

signals:
    // btnSet1..6: the Set dialog for a code (0..5) with the groups it shows (it opens after this).
    void setDialogRequested(int code, bool extendIdVisible, bool voiceSegmentVisible);
    // F1 and "F1 Help" (the help driver answers after this).
    void helpRequested();

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // ControlActions
    void textEdited(const std::string& control, const std::string& text) override;
    void enterPressed(const std::string& control) override;
    void clicked(const std::string& control) override;
    void itemChosen(const std::string& control, int item) override;

    // The user's own settings (QSettings), opened on first use.
    QSettings* userConfig();

    void buildMenus();
    void buildToolBar();
    QWidget* buildPage0();
    QWidget* buildPage1();
    QWidget* buildHiddenControls(QWidget* parent);
    QWidget* bind(const std::string& name, const QStringList& captions, QWidget* parent);
    void buildPortMenu();
    void markPresentPorts();
    void startUp();
    void openSelectedPort();
    void onFocusChanged(QWidget* old, QWidget* now);
    void applyPendingFocus();
    std::string controlNameOf(QWidget* w) const;
    // Mirrors what changed, then queues the boxes and the focus request.
    void sync();
    // Re-reads the changed views, the command enables, hint line, labels and page.
    void mirror();
    void showControl(const std::string& name);
    void deliver();
    void putFocus(const std::string& name);
    void setBusy(bool busy);
    void runTransfer(const std::function<void()>& body);
    std::optional<std::string> askOpenName();
    std::optional<std::string> askSaveName();

    TFormUIOptions m_options;
    CodeplugImage m_image;
    EditorState m_state;
    FileBuffers m_buffers;
    std::unique_ptr<Prompter> m_boxPrompter; // QMessageBox, when no prompter is given
    std::unique_ptr<Prompter> m_ownPrompter; // mirrors the model before each box
    Prompter* m_prompter = nullptr;
    std::unique_ptr<Progress> m_progress;
    std::unique_ptr<EditorModel> m_model;
    std::unique_ptr<SetEditorModel> m_setModel;
    std::unique_ptr<PagerLink> m_link;
    StopToken m_stop; // shared by the link, the port and its clock
    std::unique_ptr<PagerPort> m_port;
    PortSettings m_settings;
    bool m_started = false;
    bool m_busy = false;
    bool m_syncing = false;
    bool m_deliveryQueued = false;
    bool m_helpHint = false; // "F1 Help" has the focus: the hint line is empty
    std::optional<std::string> m_pendingFocus;

    std::vector<std::unique_ptr<Binder>> m_binders;
    std::map<std::string, Binder*> m_byName;

    QTabWidget* m_pages = nullptr;
    QLabel* m_hint = nullptr;
    QProgressBar* m_gauge = nullptr;
    QLabel* m_codeplugVersion = nullptr;
    QLabel* m_firmwareVersion = nullptr;
    QPushButton* m_helpButton = nullptr;
    TFormHelp* m_formHelp = nullptr;
    TFormEditor* m_formEditor = nullptr;
    MainHelpDriver* m_helpDriver = nullptr;
    QToolBar* m_toolBar = nullptr;
    QMenu* m_setupMenu = nullptr;
    std::vector<QAction*> m_portItems;
    std::vector<QAction*> m_hiddenPortKeys; // Ctrl+1..9 of port items the menu hides
    // Save1, ToolButton2 / Write1, ToolButton4: enabled after the first accepted load or read.
    std::vector<QAction*> m_saveActions;
    std::vector<QAction*> m_programActions;
    QAction* m_verifyAction = nullptr;
    std::unique_ptr<QSettings> m_userConfig;
    std::vector<QAction*> m_commandActions; // everything a transfer disables
};

// The file dialogs' filter: codeplug files first. This program writes ".dat"; files from elsewhere
// are often ".Dat" or ".DAT", and a case-sensitive file system needs every spelling listed.
QString codeplugFileFilter();
// The window caption and application title.
QString applicationTitle();
// The program's icon (the menu entry's), at every size the package ships.
QIcon programIcon();
// The About box's text.
std::string aboutText();

} // namespace tarnholm

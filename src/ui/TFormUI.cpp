#include "TFormUI.h"

#include "WindowPrompter.h"
#include "dialogs/MainHelpDriver.h"
#include "dialogs/TFormEditor.h"
#include "dialogs/TFormHelp.h"

#include "files/LoadSave.h"
#include "link/PortNames.h"
#include "link/PortProbe.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QProgressBar>
#include <QProxyStyle>
#include <QPushButton>
#include <QScreen>
#include <QSerialPortInfo>
#include <QSignalBlocker>
#include <QStyle>
#include <QStyleOptionToolButton>
#include <QTabBar>
#include <QTabWidget>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace tarnholm {

namespace {

constexpr int kClientWidth = 791;
constexpr int kClientHeight = 581;
const char* const kVerifyKey = "program/verifyAfterProgramming";

// The gauge of the window: the sequences' progress goes straight to the progress bar; the clock
// lets it repaint while the transfer waits.
class GaugeProgress : public Progress {
public:
    explicit GaugeProgress(QProgressBar*& bar) : m_bar(bar) {}
    void setValue(int percent) override {
        if (m_bar)
            m_bar->setValue(std::clamp(percent, 0, 100));
    }

private:
    QProgressBar*& m_bar;
};

// Before each box the window shows what the model holds now (a read shows the pager's codeplug
// version while its warning is open).
class MirroringPrompter : public Prompter {
public:
    MirroringPrompter(Prompter& inner, std::function<void()> mirror)
        : m_inner(inner), m_mirror(std::move(mirror)) {}
    Answer show(const MessageBox& box) override {
        m_mirror();
        return m_inner.show(box);
    }

private:
    Prompter& m_inner;
    std::function<void()> m_mirror;
};

// The tool bar's captions keep their blanks (the Load button's are what make it as wide as the
// others' text); the icon is drawn right beside the words and the pair centred in the button, so
// every icon sits next to its label.
class ToolCaptionStyle : public QProxyStyle {
public:
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* tool = qstyleoption_cast<const QStyleOptionToolButton*>(option);
        if (element != CE_ToolButtonLabel || !tool ||
            tool->toolButtonStyle != Qt::ToolButtonTextBesideIcon || tool->icon.isNull()) {
            QProxyStyle::drawControl(element, option, painter, widget);
            return;
        }
        QStyleOptionToolButton label(*tool);
        label.text = tool->text.trimmed();
        // The icon, the 4 pixels the style puts after it, the words and a pixel to spare.
        const int width =
            std::min(tool->rect.width(), tool->iconSize.width() + 4 +
                                             tool->fontMetrics.horizontalAdvance(label.text) + 2);
        label.rect.setLeft(tool->rect.left() + (tool->rect.width() - width) / 2);
        label.rect.setWidth(width);
        QProxyStyle::drawControl(element, &label, painter, widget);
    }
};

QString q(const std::string& s) {
    return QString::fromStdString(s);
}

QLabel* captionLabel(const QString& text, const QString& name, QWidget* parent) {
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    return l;
}

QGroupBox* group(const QString& title, const QString& name, QWidget* parent) {
    auto* g = new QGroupBox(title, parent);
    g->setObjectName(name);
    return g;
}

} // namespace

QString codeplugFileFilter() {
    return "Vlm datafile (*.Dat *.dat *.DAT);;All files (*)";
}

QString applicationTitle() {
    return QString::fromLatin1(kAppTitle);
}

QIcon programIcon() {
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QString(":/icons/tarnholmp-%1.png").arg(size), QSize(size, size));
    return icon;
}

std::string aboutText() {
    return std::string("============ Information ============\n\n") + "Version " + "R" +
           "01.02.09" + "\n\n" + "Programmer for POCSAG pagers on the hard-contact interface." +
           "\n\n" + "Keep the pager connected until a transfer has ended.";
}

TFormUI::TFormUI(TFormUIOptions options, QWidget* parent)
    : QMainWindow(parent), m_options(std::move(options)) {
    setObjectName("TFormUI");
    if (!m_options.prompter)
        m_boxPrompter = std::make_unique<WindowPrompter>(this);
    Prompter& inner = m_options.prompter ? *m_options.prompter : *m_boxPrompter;
    m_ownPrompter = std::make_unique<MirroringPrompter>(inner, [this] { mirror(); });
    m_prompter = m_ownPrompter.get();
    m_progress = std::make_unique<GaugeProgress>(m_gauge);
    if (!m_options.portFactory)
        m_options.portFactory = serialPagerPort;

    // Create step: the default codeplug in the image, our own stamp, saving and programming off.
    startFromDefault(m_image, m_state);
    m_model = std::make_unique<EditorModel>(m_image, m_state, *m_prompter);
    m_model->setBoxDelivery(BoxDelivery::Queued);
    m_link = std::make_unique<PagerLink>();
    m_link->stop = &m_stop;

    setWindowTitle(applicationTitle());
    setWindowIcon(programIcon());
    buildMenus();
    buildToolBar();

    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(4, 2, 4, 4);
    column->setSpacing(3);
    m_pages = new QTabWidget(central);
    m_pages->setObjectName("PCAll");
    m_pages->addTab(buildPage0(), "POCSAG Address Option");
    m_pages->addTab(buildPage1(), "Standard Option");
    m_pages->widget(0)->setObjectName("TSFLEXAddressOption");
    m_pages->widget(1)->setObjectName("TSStandardOption");
    column->addWidget(m_pages, 1);
    connect(m_pages, &QTabWidget::currentChanged, this, [this](int page) {
        if (m_syncing || m_busy)
            return;
        flushFocus();
        m_model->setPage(page);
        sync();
    });

    m_hint = captionLabel(QString(), "lblHelp1", central);
    m_hint->setFrameShape(QFrame::StyledPanel);
    m_hint->setFrameShadow(QFrame::Sunken);
    m_hint->setMinimumHeight(m_hint->fontMetrics().height() + 6);
    column->addWidget(m_hint);

    m_gauge = new QProgressBar(central);
    m_gauge->setObjectName("CGauge1");
    m_gauge->setRange(0, 100);
    m_gauge->setValue(0);
    m_gauge->setTextVisible(false);
    m_gauge->setFixedHeight(14);
    // Blue on the button face, a muted blue that sits with the grey controls.
    QPalette gaugePalette = m_gauge->palette();
    gaugePalette.setColor(QPalette::Highlight, QColor(0x3d, 0x6f, 0xb0));
    m_gauge->setPalette(gaugePalette);
    column->addWidget(m_gauge);

    auto* bottom = new QWidget(central);
    bottom->setObjectName("pnlButtons");
    auto* row = new QHBoxLayout(bottom);
    row->setContentsMargins(0, 0, 0, 0);
    row->addWidget(captionLabel("Codeplug Version:", "lblCodeplugVersion", bottom));
    m_codeplugVersion = captionLabel(QString(), "lblCodeplug_Version", bottom);
    row->addWidget(m_codeplugVersion);
    QLabel* fwCaption = captionLabel("Firmware Version:", "lblFirewareVersion", bottom);
    m_firmwareVersion = captionLabel(QString(), "lblFireware_Version", bottom);
    row->addWidget(fwCaption);
    row->addWidget(m_firmwareVersion);
    fwCaption->hide();
    m_firmwareVersion->hide();
    row->addStretch();
    m_helpButton = new QPushButton("F1 Help", bottom);
    m_helpButton->setObjectName("btnF1Help");
    m_helpButton->setAutoDefault(false);
    connect(m_helpButton, &QPushButton::clicked, this, [this] { emit helpRequested(); });
    row->addWidget(m_helpButton);
    // The Set dialog and the help window: the help driver counts tmrTime while "F1 Help" has the
    // focus and answers the button's click itself.
    m_setModel = std::make_unique<SetEditorModel>(m_image);
    m_formHelp = new TFormHelp(this);
    m_formEditor = new TFormEditor(*m_setModel, *m_prompter, this);
    m_formEditor->setHelpWindow(m_formHelp);
    m_helpDriver = new MainHelpDriver(
        this, m_helpButton, m_formHelp, m_state.currentField1, m_state.currentField2,
        m_state.currentCommand, [this] { return m_state.activePage; }, this);
    connect(this, &TFormUI::setDialogRequested, this, &TFormUI::openSetDialog,
            Qt::QueuedConnection);
    for (const char* name :
         {"btnF3Read", "btnF4Program", "btnF7SaveAs", "btnF8Load", "btnF10Exit"}) {
        static const std::map<std::string, QString> captions = {{"btnF3Read", "F3 Read"},
                                                                {"btnF4Program", "F4 Program"},
                                                                {"btnF7SaveAs", "F7 Save"},
                                                                {"btnF8Load", "F8 Load"},
                                                                {"btnF10Exit", "F10 Exit"}};
        row->addWidget(bind(name, {captions.at(name)}, bottom));
    }
    column->addWidget(bottom);
    setCentralWidget(central);

    setFixedSize(kClientWidth, kClientHeight);
    setWindowFlag(Qt::WindowMaximizeButtonHint, false);

    connect(qApp, &QApplication::focusChanged, this, &TFormUI::onFocusChanged);
    sync();
}

TFormUI::~TFormUI() {
    disconnect(qApp, &QApplication::focusChanged, this, &TFormUI::onFocusChanged);
}

// ---------------------------------------------------------------------------------------------
// Building

QWidget* TFormUI::bind(const std::string& name, const QStringList& captions, QWidget* parent) {
    const FieldRow* row = findField(name);
    if (!row)
        throw std::logic_error("no field " + name);
    std::unique_ptr<Binder> binder = makeBinder(*row, captions, *m_model, *this, parent);
    QWidget* w = binder->widget();
    m_byName[name] = binder.get();
    m_binders.push_back(std::move(binder));
    return w;
}

QWidget* TFormUI::control(const std::string& name) const {
    const auto it = m_byName.find(name);
    return it == m_byName.end() ? nullptr : it->second->widget();
}

QWidget* TFormUI::buildPage0() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(6, 4, 6, 4);
    v->setSpacing(4);

    // Pager: serial number, frequency, coding format, band, LED flash.
    auto* top = new QHBoxLayout;
    QGroupBox* pager = group("Pager", "gpbPager", page);
    auto* pg = new QGridLayout(pager);
    pg->setContentsMargins(6, 2, 6, 4);
    pg->addWidget(captionLabel("Serial Number:", "lblSerialNumber", pager), 0, 0);
    QWidget* serial = bind("edtSerialNumber", {}, pager);
    serial->setFixedWidth(110);
    pg->addWidget(serial, 0, 1);
    pg->addWidget(captionLabel("Frequency (MHz):", "lblFrequency", pager), 1, 0);
    QWidget* freq = bind("edtFrequency", {}, pager);
    freq->setFixedWidth(110);
    pg->addWidget(freq, 1, 1);
    top->addWidget(pager);

    auto* options = new QVBoxLayout;
    options->addWidget(bind("rgpCodingFormatBaudRate",
                            {"Coding Format", "POCSAG 512", "POCSAG 1200", "POCSAG 2400"}, page));
    auto* bandRow = new QHBoxLayout;
    bandRow->addWidget(bind("rgpBandOption", {"Band", "Wide Band", "Narrow Band"}, page));
    bandRow->addWidget(bind("chkLEDFlashforever", {"LED Flash stay on"}, page));
    options->addLayout(bandRow);
    top->addLayout(options, 1);
    v->addLayout(top);

    // The six codes, one row each.
    QGroupBox* codes = group("POCSAG Address", "gpbCodes", page);
    auto* g = new QGridLayout(codes);
    g->setContentsMargins(6, 2, 6, 4);
    g->setHorizontalSpacing(8);
    g->setVerticalSpacing(2);
    const QStringList headers = {"",     "Address", "D-Alert", "VIB",        "BEEP", "Voice", "LED",
                                 "Time", "Cadence", "Repeat",  "Alert time", "",     "I-D"};
    for (int c = 0; c < headers.size(); ++c) {
        auto* h = captionLabel(headers[c], "lblHeader" + QString::number(c), codes);
        g->addWidget(h, 0, c, Qt::AlignHCenter);
    }
    for (int k = 0; k < kCodeCount; ++k) {
        const std::string d = std::to_string(k + 1);
        const QString letter(QChar('A' + k));
        int c = 0;
        g->addWidget(bind(capcodeCheckName(k), {"Code " + letter}, codes), k + 1, c++);
        QWidget* address = bind(capcodeEditName(k), {}, codes);
        address->setFixedWidth(80);
        g->addWidget(address, k + 1, c++);
        for (const char* box : {"chkDefaultAlert", "chkVIB", "chkBEEP", "chkVoice", "chkLED"})
            g->addWidget(bind(box + d, {}, codes), k + 1, c++, Qt::AlignHCenter);
        QWidget* time = bind("edtTime" + d, {}, codes);
        time->setFixedWidth(34);
        g->addWidget(time, k + 1, c++);
        QWidget* cadence = bind("edtCadence" + d, {}, codes);
        cadence->setFixedWidth(80);
        g->addWidget(cadence, k + 1, c++);
        QWidget* repeat = bind("edtRepeatcount" + d, {}, codes);
        repeat->setFixedWidth(34);
        g->addWidget(repeat, k + 1, c++);
        g->addWidget(bind(alertTimeLabelName(k), {}, codes), k + 1, c++);
        g->addWidget(bind("btnSet" + d, {"Set"}, codes), k + 1, c++);
        QWidget* step = bind(stepEditName(k), {}, codes);
        step->setFixedWidth(28);
        g->addWidget(step, k + 1, c++);
    }
    v->addWidget(codes);

    QGroupBox* autoInc = group("Auto Increment/Decrement", "gpbAutoIncrementDecrement", page);
    auto* a = new QHBoxLayout(autoInc);
    a->setContentsMargins(6, 2, 6, 4);
    a->addWidget(bind("chkAutoIncrementorDecrement", {"Enabled"}, autoInc));
    a->addWidget(bind("rgpCapCodeAutoIncrementDecrement", {"", "Increment", "Decrement"}, autoInc),
                 1);
    v->addWidget(autoInc);
    v->addStretch();

    QWidget* hidden = buildHiddenControls(page);
    hidden->setParent(page);
    hidden->hide();
    return page;
}

QWidget* TFormUI::buildPage1() {
    auto* page = new QWidget;
    auto* v = new QVBoxLayout(page);
    v->setContentsMargins(6, 4, 6, 4);
    v->setSpacing(4);

    QGroupBox* standard = group("Standard", "gpbStandard", page);
    auto* s = new QHBoxLayout(standard);
    s->setContentsMargins(6, 2, 6, 4);
    s->addWidget(bind("chkOutofRangeIndicator", {"Out of Range Indicator"}, standard));
    s->addWidget(bind("chkInvertData", {"Invert Data"}, standard));
    s->addWidget(bind("chkResetkey", {"Reset Key"}, standard));
    s->addStretch();
    v->addWidget(standard);

    // The out-of-range and power-on alerts side by side, laid out alike.
    auto alertGroup = [this, page](const QString& title, const QString& name,
                                   const std::string& stem) {
        QGroupBox* box = group(title, name, page);
        auto* g = new QGridLayout(box);
        g->setContentsMargins(6, 2, 6, 4);
        g->setVerticalSpacing(3);
        g->setHorizontalSpacing(12); // the captions' column keeps clear of the fields
        int r = 0;
        if (stem == "OutofRange") {
            g->addWidget(captionLabel("Out of Range Timer (sec):", "lblOutofRangeTimer", box), r,
                         0);
            QWidget* timer = bind("edtOutofRangeTimer", {}, box);
            timer->setFixedWidth(50);
            g->addWidget(timer, r++, 1, Qt::AlignLeft);
        }
        auto* flags = new QHBoxLayout;
        for (const char* f : {"VIB", "BEEP", "Voice", "LED"})
            flags->addWidget(bind("chk" + stem + f, {f}, box));
        flags->addStretch();
        g->addLayout(flags, r++, 0, 1, 2);
        const std::string repeat = "edt" + stem + "Repeatcnt";
        const std::pair<QString, std::string> edits[] = {{"Time:", "edt" + stem + "Time"},
                                                         {"Cadence:", "edt" + stem + "Cadence"},
                                                         {"Repeat count:", repeat}};
        for (const auto& [caption, control] : edits) {
            g->addWidget(captionLabel(caption, q("lbl" + control.substr(3)), box), r, 0);
            QWidget* e = bind(control, {}, box);
            e->setFixedWidth(control.find("Cadence") != std::string::npos ? 90 : 50);
            g->addWidget(e, r++, 1, Qt::AlignLeft);
        }
        g->addWidget(captionLabel("Alert time:", q("lbl" + stem + "AlerttimeCaption"), box), r, 0);
        g->addWidget(bind("lbl" + stem + "Alerttime", {}, box), r++, 1);
        g->setRowStretch(r, 1); // rows packed at the top when the neighbour group is taller
        g->setColumnStretch(1, 1);
        return box;
    };
    auto* alerts = new QHBoxLayout;
    alerts->addWidget(alertGroup("Out of Range Alert", "gpbOutofRange", "OutofRange"));
    alerts->addWidget(alertGroup("Power On Alert", "gpbPowerAlert", "PowerAlert"));
    v->addLayout(alerts);

    QGroupBox* standby = group("Power on Standby LED", "gpbPoweronStandby", page);
    auto* l = new QHBoxLayout(standby);
    l->setContentsMargins(6, 2, 6, 4);
    l->addWidget(captionLabel("LED ON (0.1 sec):", "lblPowerLEDON", standby));
    QWidget* on = bind("edtPowerLEDON", {}, standby);
    on->setFixedWidth(50);
    l->addWidget(on);
    l->addSpacing(16);
    l->addWidget(captionLabel("LED OFF (0.1 sec):", "lblPowerLEDOFF", standby));
    QWidget* off = bind("edtPowerLEDOFF", {}, standby);
    off->setFixedWidth(50);
    l->addWidget(off);
    l->addStretch();
    v->addWidget(standby);
    v->addStretch();
    return page;
}

// Controls the standard window hides but whose state visible behaviour still reads or writes
// (PLL registers, PLL option, the hidden groups of the second page): built, never shown.
QWidget* TFormUI::buildHiddenControls(QWidget* parent) {
    auto* box = new QWidget(parent);
    box->setObjectName("pnlHidden");
    auto* v = new QVBoxLayout(box);
    auto* spur = new QCheckBox("Spur", box);
    spur->setObjectName("chkSpur");
    v->addWidget(spur);
    v->addWidget(captionLabel("R:", "lblR", box));
    v->addWidget(captionLabel("N:", "lblN", box));
    for (const FieldRow& row : fieldTable()) {
        if (!row.hidden || m_byName.count(row.name))
            continue;
        QStringList captions;
        if (row.kind == ControlKind::Radio) {
            captions << q(row.name);
            for (int i = 0; i < row.items; ++i)
                captions << QString::number(i + 1);
        }
        v->addWidget(bind(row.name, captions, box));
    }
    return box;
}

void TFormUI::buildMenus() {
    QMenuBar* bar = menuBar();
    bar->setObjectName("MainMenu1");
    auto action = [this](QMenu* menu, const QString& name, const QString& text,
                         const QKeySequence& key, auto handler) {
        auto* a = new QAction(text, this);
        a->setObjectName(name);
        if (!key.isEmpty())
            a->setShortcut(key);
        connect(a, &QAction::triggered, this, handler);
        if (menu)
            menu->addAction(a);
        else
            addAction(a); // a hidden menu's item: its shortcut still acts
        m_commandActions.push_back(a);
        return a;
    };

    QMenu* file = bar->addMenu("&File");
    file->setObjectName("File1");
    action(file, "Open1", "&Load Codeplug ", QKeySequence(Qt::Key_F8),
           [this] { loadCodeplug(true); });
    file->addSeparator();
    m_saveActions.push_back(action(file, "Save1", "&Save Codeplug ", QKeySequence(Qt::Key_F7),
                                   [this] { saveCodeplug(true, false); }));
    file->addSeparator();
    m_setupMenu = file->addMenu("&Setup");
    m_setupMenu->setObjectName("Setup1");
    m_setupMenu->setToolTipsVisible(true);
    // A port plugged in while the program runs gets its mark the next time the menu opens.
    connect(m_setupMenu, &QMenu::aboutToShow, this, &TFormUI::markPresentPorts);
    for (int n = 1; n <= kPortCount; ++n) {
        auto* a = new QAction(q(portItemCaption(n)), this);
        a->setObjectName(q(portItemName(n)));
        a->setCheckable(true);
        if (n <= 9)
            a->setShortcut(QKeySequence(q(portItemShortcut(n))));
        connect(a, &QAction::triggered, this, [this, n] { choosePort(n); });
        m_setupMenu->addAction(a);
        m_portItems.push_back(a);
        if (n <= 9) {
            // Qt ignores the shortcut of an item the menu does not show; this stand-in carries
            // it while the item is hidden by the visible port count.
            auto* key = new QAction(this);
            key->setObjectName(q(portItemName(n)) + "Key");
            connect(key, &QAction::triggered, this, [this, n] { choosePort(n); });
            addAction(key);
            m_hiddenPortKeys.push_back(key);
        }
    }
    buildPortMenu();
    file->addSeparator();
    action(file, "About1", "&About", QKeySequence(), [this] { showAbout(); });
    file->addSeparator();
    action(file, "Exit1", "E&xit", QKeySequence(Qt::Key_F10), [this] { close(); });

    QMenu* options = bar->addMenu("Options");
    options->setObjectName("Options1");
    action(options, "FLEXAddress1", "POCSAG &Address", QKeySequence("Ctrl+A"),
           [this] { setPageFromMenu(0); });
    action(options, "Standard1", "&Standard", QKeySequence("Ctrl+S"),
           [this] { setPageFromMenu(1); });

    QMenu* rp = bar->addMenu("&Read/Program");
    rp->setObjectName("ReadProgram1");
    action(rp, "Read1", "&Read Pager", QKeySequence(Qt::Key_F3), [this] { readPager(true); });
    rp->addSeparator();
    m_programActions.push_back(action(rp, "Write1", "&Program Pager", QKeySequence(Qt::Key_F4),
                                      [this] { programPager(true); }));
    // Read-back after writing: off by default, remembered in the user's own configuration.
    rp->addSeparator();
    m_verifyAction =
        action(rp, "VerifyAfterProgramming1", "&Verify after programming", QKeySequence(), [this] {
            userConfig()->setValue(kVerifyKey, m_verifyAction->isChecked());
            userConfig()->sync();
        });
    m_verifyAction->setCheckable(true);
    m_verifyAction->setChecked(userConfig()->value(kVerifyKey, false).toBool());
    m_verifyAction->setStatusTip("Read the written codeplug back before the pager restarts and "
                                 "compare it with what was sent");

    // Hidden menus: only their shortcuts act.
    action(nullptr, "Help1", "&Help", QKeySequence(Qt::Key_F1), [this] { helpKey(); });
    action(nullptr, "PageUp1", "Page Up", QKeySequence(Qt::Key_PageUp), [this] { pageUp(); });
    action(nullptr, "PageDown1", "Page Down", QKeySequence(Qt::Key_PageDown),
           [this] { pageDown(); });
}

QSettings* TFormUI::userConfig() {
    if (!m_userConfig) {
        if (m_options.userConfigFile.empty())
            m_userConfig = std::make_unique<QSettings>(
                QSettings::NativeFormat, QSettings::UserScope, "TarnholmP", "TarnholmP");
        else
            m_userConfig = std::make_unique<QSettings>(
                QString::fromStdString(m_options.userConfigFile.string()), QSettings::IniFormat);
    }
    return m_userConfig.get();
}

void TFormUI::buildToolBar() {
    m_toolBar = addToolBar("ToolBar1");
    m_toolBar->setObjectName("ToolBar1");
    m_toolBar->setMovable(false);
    m_toolBar->setFloatable(false);
    m_toolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toolBar->setContextMenuPolicy(Qt::PreventContextMenu);
    auto* captionStyle = new ToolCaptionStyle;
    captionStyle->setParent(this);
    struct Tool {
        const char* name;
        const char* caption;
        const char* hint;
        QStyle::StandardPixmap icon;
        std::function<void()> run;
    };
    const Tool tools[] = {
        {"ToolButton1", "            Load Codeplug            ", "Load Codeplug(F8)",
         QStyle::SP_DialogOpenButton, [this] { loadCodeplug(true); }},
        {"ToolButton2", "Save Codeplug", "Save Codeplug(F7)", QStyle::SP_DialogSaveButton,
         [this] { saveCodeplug(true, false); }},
        {"ToolButton3", "Read Pager", "Read Pager (F3)", QStyle::SP_ArrowDown,
         [this] { readPager(true); }},
        {"ToolButton4", "Program Pager", "Program Pager (F4)", QStyle::SP_ArrowUp,
         [this] { programPager(true); }},
        {"ToolButton5", "Exit", "Exit (F10)", QStyle::SP_DialogCloseButton, [this] { close(); }},
    };
    for (const Tool& t : tools) {
        auto* a = new QAction(style()->standardIcon(t.icon), t.caption, this);
        a->setObjectName(QString(t.name) + "Action");
        a->setIconText(t.caption); // as captioned, blanks included
        a->setToolTip(t.hint);
        a->setStatusTip(t.hint);
        connect(a, &QAction::triggered, this, t.run);
        m_toolBar->addAction(a);
        m_toolBar->addSeparator();
        QWidget* button = m_toolBar->widgetForAction(a);
        button->setObjectName(t.name);
        button->setMinimumSize(120, 36);
        button->setStyle(captionStyle);
        m_commandActions.push_back(a);
        if (std::string(t.name) == "ToolButton2")
            m_saveActions.push_back(a);
        if (std::string(t.name) == "ToolButton4")
            m_programActions.push_back(a);
    }
}

void TFormUI::buildPortMenu() {
    const int shown = shownPortItems(m_settings.visibleCount);
    for (int i = 0; i < kPortCount; ++i) {
        QAction* a = m_portItems[std::size_t(i)];
        a->setVisible(i < shown);
        if (i < int(m_hiddenPortKeys.size()))
            m_hiddenPortKeys[std::size_t(i)]->setShortcut(
                i < shown ? QKeySequence() : QKeySequence(q(portItemShortcut(i + 1))));
        a->setChecked(!m_options.portOverride && i == m_settings.port - 1);
        const QString device = q(portDevice(i + 1, m_options.settingsDir.string()));
        a->setStatusTip(device);
        a->setToolTip(device);
    }
}

// The items of ports that are there on this system are shown in bold. Only the font changes:
// the items' texts, check marks and shortcuts stay as they are.
void TFormUI::markPresentPorts() {
    std::vector<std::string> systemPorts;
    for (const QSerialPortInfo& info : QSerialPortInfo::availablePorts()) {
        systemPorts.push_back(info.systemLocation().toStdString());
        systemPorts.push_back(info.portName().toStdString());
    }
    for (int n = 1; n <= kPortCount; ++n) {
        QAction* a = m_portItems[std::size_t(n - 1)];
        QFont font = a->font();
        font.setBold(portPresent(n, m_options.settingsDir.string(), systemPorts));
        a->setFont(font);
    }
}

// ---------------------------------------------------------------------------------------------
// Start-up and the port

void TFormUI::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    if (m_started)
        return;
    m_started = true;
    if (QScreen* s = screen()) {
        const QRect r = s->geometry();
        move(r.x() + (r.width() - width()) / 2, r.y() + (r.height() - height()) / 2);
    }
    m_model->refreshPage(0);
    sync();
    // The settings file and the port after the window is on the screen, so that a port's error
    // box has the window behind it.
    QMetaObject::invokeMethod(this, &TFormUI::startUp, Qt::QueuedConnection);
}

void TFormUI::startUp() {
    const SettingsLoad loaded = loadOrCreateSettings(m_options.settingsDir);
    m_settings = loaded.settings;
    buildPortMenu();
    markPresentPorts();
    if (!loaded.error.empty())
        m_prompter->show(MessageBox::error(loaded.error));
    openSelectedPort();
    sync();
}

void TFormUI::openSelectedPort() {
    m_port.reset(); // closes the old port first
    std::string device, display;
    if (m_options.portOverride) {
        device = display = *m_options.portOverride;
    } else {
        device = portDevice(m_settings.port, m_options.settingsDir.string());
        display = PortDisplayNames()[std::size_t(m_settings.port - 1)];
    }
    m_port = m_options.portFactory(device, display, *m_prompter);
    if (m_port) {
        m_port->setStopToken(&m_stop);
        m_port->open();
    }
}

void TFormUI::choosePort(int n) {
    if (m_busy || n < 1 || n > kPortCount)
        return;
    // A settings file deleted during the run: the choice has no effect at all.
    const std::filesystem::path file = m_options.settingsDir / kSettingsFileName;
    std::error_code ec;
    if (!std::filesystem::exists(file, ec)) {
        buildPortMenu(); // the clicked item must not keep a mark of its own
        return;
    }
    m_port.reset();
    const PortSettings chosen{n, m_settings.visibleCount};
    const RewriteStatus written = rewriteSettings(m_options.settingsDir, chosen);
    m_settings = chosen;
    m_options.portOverride.reset();
    buildPortMenu();
    if (written == RewriteStatus::Failed)
        m_prompter->show(MessageBox::error("Cannot write the settings file " + file.string() +
                                           "\nThe chosen port is used until the program ends."));
    openSelectedPort();
    sync();
}

// ---------------------------------------------------------------------------------------------
// Focus: Qt tells where the focus went; the model hears about it once the change has finished.

std::string TFormUI::controlNameOf(QWidget* w) const {
    for (; w && w != this; w = w->parentWidget()) {
        if (w == m_helpButton)
            return "btnF1Help";
        if (w == m_pages || (m_pages && w == m_pages->tabBar()))
            return "PCAll";
        const auto it = m_byName.find(w->objectName().toStdString());
        if (it != m_byName.end() && it->second->widget() == w)
            return it->first;
    }
    return {};
}

void TFormUI::onFocusChanged(QWidget*, QWidget* now) {
    if (m_syncing || m_busy || !now || now->window() != this)
        return;
    std::string name = controlNameOf(now);
    if (name.empty())
        return;
    m_pendingFocus = std::move(name);
    QMetaObject::invokeMethod(this, &TFormUI::applyPendingFocus, Qt::QueuedConnection);
}

void TFormUI::flushFocus() {
    applyPendingFocus();
}

void TFormUI::applyPendingFocus() {
    if (!m_pendingFocus)
        return;
    const std::string target = *m_pendingFocus;
    m_pendingFocus.reset();
    // A box shown meanwhile may have moved the focus and the window may have put it back where a
    // rule wanted it: only the control that holds the focus now counts.
    if (m_busy || controlNameOf(focusWidget()) != target)
        return;
    if (target == "PCAll" || target == "btnF1Help") {
        const std::string from = m_model->focus();
        if (!from.empty() && m_model->leave(from).focusBack) {
            sync();
            return;
        }
        if (target == "PCAll")
            m_model->enterPageControl();
        m_helpHint = target == "btnF1Help";
    } else {
        m_helpHint = false;
        if (m_model->focus() != target && m_model->moveFocus(target)) {
            // An entered edit takes the first key as a new value: show its text selected.
            if (auto* edit = qobject_cast<QLineEdit*>(control(target)))
                edit->selectAll();
        }
    }
    sync();
}

// ---------------------------------------------------------------------------------------------
// The user's actions on the controls

void TFormUI::textEdited(const std::string& control, const std::string& text) {
    if (m_busy)
        return;
    flushFocus();
    // The model hears of the edit first if it still thinks the focus elsewhere (a button pressed
    // without taking the focus); a rule that holds the focus in another field keeps this edit as
    // the model has it.
    if (m_model->focus() == control || m_model->moveFocus(control))
        m_model->setText(control, text);
    else
        showControl(control);
    sync();
}

void TFormUI::enterPressed(const std::string& control) {
    if (m_busy)
        return;
    flushFocus();
    if (m_model->focus() == control || m_model->moveFocus(control))
        m_model->pressEnter(control);
    sync();
}

void TFormUI::itemChosen(const std::string& control, int item) {
    if (m_busy)
        return;
    flushFocus();
    m_model->selectItem(control, item);
    showControl(control); // a refused choice puts the old item back
    sync();
}

void TFormUI::clicked(const std::string& control) {
    if (m_busy)
        return;
    flushFocus();
    const FieldRow* row = findField(control);
    if (!row)
        return;
    if (row->kind == ControlKind::Button && row->command >= 0) {
        // "F4 Program" and "F7 Save" finish the pending field first; then the button records
        // itself (hint, CurrentCommand) as entering it does, and the command runs: a read or load
        // that redisplays a page moves the focus on from there.
        const bool commits = control == "btnF4Program" || control == "btnF7SaveAs";
        if (commits && !m_model->commitPending()) {
            sync();
            return;
        }
        m_model->click(control);
        if (control == "btnF3Read")
            readPager(false);
        else if (control == "btnF4Program")
            programPager(false);
        else if (control == "btnF7SaveAs")
            saveCodeplug(false, true);
        else if (control == "btnF8Load")
            loadCodeplug(false);
        else if (control == "btnF10Exit")
            close();
        sync();
        return;
    }
    m_model->click(control);
    showControl(control); // a refused click puts the box back as it was
    const SetDialogRequest request = m_model->takeSetDialogRequest();
    sync();
    if (request.code >= 0)
        emit setDialogRequested(request.code, request.extendIdVisible, request.voiceSegmentVisible);
}

// ---------------------------------------------------------------------------------------------
// Mirroring the model

void TFormUI::showControl(const std::string& name) {
    const auto it = m_byName.find(name);
    if (it == m_byName.end())
        return;
    const bool wasSyncing = m_syncing;
    m_syncing = true;
    it->second->show(m_model->view(name));
    m_syncing = wasSyncing;
}

void TFormUI::mirror() {
    if (!m_hint) // a box before the window is built has nothing to mirror yet
        return;
    const bool wasSyncing = m_syncing;
    m_syncing = true;
    // Only the views the model reports as changed are read again.
    for (const std::string& name : m_model->takeChangedControls()) {
        const auto it = m_byName.find(name);
        if (it != m_byName.end())
            it->second->show(m_model->view(name));
    }
    const bool idle = !m_busy;
    for (QAction* a : m_commandActions)
        a->setEnabled(idle);
    for (QAction* a : m_saveActions)
        a->setEnabled(idle && m_state.saveEnabled);
    for (QAction* a : m_programActions)
        a->setEnabled(idle && m_state.programEnabled);
    if (QWidget* b = control("btnF7SaveAs"))
        b->setEnabled(m_model->enabled("btnF7SaveAs") && m_state.saveEnabled);
    if (QWidget* b = control("btnF4Program"))
        b->setEnabled(m_model->enabled("btnF4Program") && m_state.programEnabled);
    m_hint->setText(m_helpHint ? QString() : q(m_model->hintLine()));
    m_codeplugVersion->setText("R" + q(m_state.codeplugVersionLabel));
    m_firmwareVersion->setText(q(m_state.firmwareVersionText));
    {
        const QSignalBlocker block(m_pages);
        m_pages->setCurrentIndex(m_model->activePage());
    }
    m_syncing = wasSyncing;
}

void TFormUI::sync() {
    mirror();
    // Boxes and the focus a rule asked for wait until the focus change that caused them has
    // finished: a queued call, never from inside a focus handler.
    if (!m_deliveryQueued && !m_busy) {
        m_deliveryQueued = true;
        QMetaObject::invokeMethod(this, &TFormUI::deliver, Qt::QueuedConnection);
    }
}

void TFormUI::deliver() {
    m_deliveryQueued = false;
    if (m_busy || !m_hint)
        return;
    // In order; each box sees the window as the model has it now.
    for (const MessageBox& box : m_model->takePendingBoxes())
        m_prompter->show(box);
    mirror();
    // The model's focus is the latest word: a control entered on the other page comes after the
    // page refresh that asked for the page's first control.
    if (!m_model->takeFocusRequest().empty())
        putFocus(m_model->focus());
}

void TFormUI::putFocus(const std::string& name) {
    const auto it = m_byName.find(name);
    if (it == m_byName.end())
        return;
    QWidget* w = it->second->focusWidget();
    if (!w || !w->isEnabled() || w->isHidden())
        return;
    QWidget* current = QApplication::focusWidget();
    if (current && (current == w || w->isAncestorOf(current)))
        return;
    w->setFocus(Qt::OtherFocusReason);
    if (auto* edit = qobject_cast<QLineEdit*>(w))
        edit->selectAll();
}

// ---------------------------------------------------------------------------------------------
// Commands

std::optional<std::string> TFormUI::askOpenName() {
    if (m_options.chooseOpenName)
        return m_options.chooseOpenName();
    QFileDialog::Options opts;
    if (m_options.nonNativeDialogs)
        opts |= QFileDialog::DontUseNativeDialog;
    const QString name = QFileDialog::getOpenFileName(this, QString(), q(m_options.dialogDir),
                                                      codeplugFileFilter(), nullptr, opts);
    if (name.isEmpty())
        return std::nullopt;
    return name.toStdString();
}

std::optional<std::string> TFormUI::askSaveName() {
    if (m_options.chooseSaveName)
        return m_options.chooseSaveName();
    QFileDialog::Options opts = QFileDialog::DontConfirmOverwrite; // the replace question is ours
    if (m_options.nonNativeDialogs)
        opts |= QFileDialog::DontUseNativeDialog;
    const QString name = QFileDialog::getSaveFileName(this, QString(), q(m_options.dialogDir),
                                                      codeplugFileFilter(), nullptr, opts);
    if (name.isEmpty())
        return std::nullopt;
    return name.toStdString();
}

void TFormUI::loadCodeplug(bool commitFirst) {
    if (m_busy)
        return;
    flushFocus();
    if (commitFirst && !m_model->commitPending()) {
        sync();
        return;
    }
    if (const std::optional<std::string> name = askOpenName()) {
        WindowCore core{*m_model, m_buffers, *m_prompter, *m_progress, *m_link};
        loadCommand(core, *name);
    }
    sync();
}

void TFormUI::saveCodeplug(bool commitFirst, bool resetFocusAfter) {
    if (m_busy || !m_state.saveEnabled)
        return;
    flushFocus();
    if (commitFirst && !m_model->commitPending()) {
        sync();
        return;
    }
    WindowCore core{*m_model, m_buffers, *m_prompter, *m_progress, *m_link};
    saveCommand(core, [this] { return askSaveName(); });
    if (resetFocusAfter) {
        if (m_state.activePage == 0)
            m_state.currentField1 = -1;
        else
            m_state.currentField2 = -1;
        m_state.currentCommand = 3;
    }
    sync();
}

void TFormUI::readPager(bool commitFirst) {
    if (m_busy)
        return;
    flushFocus();
    if (commitFirst && !m_model->commitPending()) {
        sync();
        return;
    }
    runTransfer([this] {
        WindowCore core{*m_model, m_buffers, *m_prompter, *m_progress, *m_link};
        // The label tells the new version while the success box is open.
        core.showVersionLabel = [this](const std::string& label) {
            m_codeplugVersion->setText("R" + q(label));
        };
        readCommand(core, *m_port);
    });
}

void TFormUI::programPager(bool commitFirst) {
    if (m_busy || !m_state.programEnabled)
        return;
    flushFocus();
    if (commitFirst && !m_model->commitPending()) {
        sync();
        return;
    }
    runTransfer([this] {
        WindowCore core{*m_model, m_buffers, *m_prompter, *m_progress, *m_link};
        // The label tells the new version while the success box is open.
        core.showVersionLabel = [this](const std::string& label) {
            m_codeplugVersion->setText("R" + q(label));
        };
        programCommand(core, *m_port, m_verifyAction->isChecked());
    });
}

void TFormUI::setBusy(bool busy) {
    m_busy = busy;
    m_pages->setEnabled(!busy);
    m_toolBar->setEnabled(!busy);
    menuBar()->setEnabled(!busy);
    if (QWidget* buttons = centralWidget()->findChild<QWidget*>("pnlButtons"))
        buttons->setEnabled(!busy);
    for (QAction* a : m_commandActions)
        a->setEnabled(!busy);
    for (QAction* a : m_portItems)
        a->setEnabled(!busy);
    for (QAction* a : m_hiddenPortKeys)
        a->setEnabled(!busy);
}

void TFormUI::runTransfer(const std::function<void()>& body) {
    if (!m_port)
        openSelectedPort();
    if (!m_port)
        return;
    m_stop.reset();
    setBusy(true);
    // Let the disabled look reach the screen before the first byte.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    body();
    // Input that arrived during the transfer waited in the queue; let it reach the still disabled
    // window now, where it is dropped, instead of starting a command once the window is enabled.
    QCoreApplication::processEvents();
    setBusy(false);
    sync();
}

void TFormUI::closeEvent(QCloseEvent* event) {
    // A transfer keeps the window until it ends: closing now could leave a half-written pager.
    if (m_busy) {
        event->ignore();
        QApplication::beep();
        return;
    }
    m_port.reset();
    event->accept();
}

void TFormUI::helpKey() {
    if (m_busy)
        return;
    // The topic follows the field the focus is in now, also when Qt has not told the model yet.
    flushFocus();
    emit helpRequested();
    m_helpDriver->helpKey();
}

void TFormUI::openSetDialog(int code, bool extendIdVisible, bool voiceSegmentVisible) {
    if (m_busy || code < 0 || code >= kCodeCount)
        return;
    m_formEditor->openSet(code, extendIdVisible, voiceSegmentVisible,
                          m_model->checked("chkLEDFlashforever"));
    sync();
}

void TFormUI::showAbout() {
    m_prompter->show(MessageBox::plain(aboutText()));
}

void TFormUI::setPageFromMenu(int page) {
    if (m_busy)
        return;
    flushFocus();
    m_model->setPage(page);
    sync();
}

void TFormUI::pageUp() {
    setPageFromMenu(m_model->activePage() == 0 ? 1 : m_model->activePage() - 1);
}

void TFormUI::pageDown() {
    setPageFromMenu(m_model->activePage() == 1 ? 0 : m_model->activePage() + 1);
}

} // namespace tarnholm

/*
 * Builds the settings dialog from the program's current values and turns its widgets back into
 * values for the program. Each key setting is a combo box plus a line edit: BuildKeys fills and
 * wires them, and every change runs Recheck, which asks the program to check both key strings,
 * shows each refusal under its row and enables OK only while both pass. Leaving a refused line
 * edit writes the refusal to standard error through TellRefusal. accept gathers Values and hands
 * them to the program's Apply; if Apply gives a reason, the dialog stays open and shows it.
 */
#include "platform/linux/application/settings_dialog_qt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <cstdio>

namespace platform::linux_backend {
namespace {

// Q and S convert between UTF-8 std::string and QString, the encoding the program's side of the
// dialog uses.
QString Q(const std::string& utf8) {
  return QString::fromStdString(utf8);
}

std::string S(const QString& text) {
  return text.toStdString();
}

// The combo's entries: what each stands for, the last a key string of the user's.
constexpr const char* AfterEntries[] = {"Enter", "Tab", "nichts", "Tastenfolge:"};
// Index i here gives the keys of combo entry i; there is one entry fewer than in AfterEntries,
// because the last entry takes its keys from the line edit.
constexpr const char* AfterKeys[] = {"~", "{TAB}", ""};
constexpr const char* BeforeEntries[] = {"nichts", "Tastenfolge:"};
// Before has one fixed entry; its second combo entry is the user's key string.
constexpr const char* BeforeKeys[] = {""};

// The label is hidden while its text is empty, so notes and problem lines take no room until they
// say something.
QLabel* Small(const QString& text, const char* color) {
  auto* label = new QLabel(text);
  label->setWordWrap(true);
  label->setStyleSheet(QStringLiteral("color: %1").arg(QLatin1String(color)));
  label->setVisible(!text.isEmpty());
  return label;
}

}  // namespace

QtSettingsDialog::QtSettingsDialog(SettingsDialog& program, QWidget* parent)
    : QDialog(parent), program_(program) {
  setWindowTitle(QStringLiteral("Einstellungen - zym-usb"));
  const SettingsValues current = program_.Current();

  auto* form = new QFormLayout;
  BuildKeys(&after_, true, current.after);
  BuildKeys(&before_, false, current.before);
  // Lays out one key setting: combo and stretching line edit side by side, then the problem line
  // and the command-line note below; the label's buddy is the combo, so its & shortcut focuses the
  // combo.
  const auto keysRow = [&](KeysChoice& choice, const QString& label, Setting setting) {
    auto* row = new QHBoxLayout;
    row->addWidget(choice.combo);
    row->addWidget(choice.keys, 1);
    auto* column = new QVBoxLayout;
    column->addLayout(row);
    column->addWidget(choice.problem);
    column->addWidget(Note(setting));
    auto* name = new QLabel(label);
    name->setBuddy(choice.combo);
    form->addRow(name, column);
  };
  keysRow(after_, QStringLiteral("&Nach jedem Messwert:"), Setting::After);
  keysRow(before_, QStringLiteral("&Vor jedem Messwert:"), Setting::Before);

  decimalPoint_ =
      new QCheckBox(QStringLiteral("&Dezimalpunkt statt Komma tippen (1.23 statt 1,23)"));
  decimalPoint_->setChecked(current.decimalPoint);
  auto* decimalColumn = new QVBoxLayout;
  decimalColumn->addWidget(decimalPoint_);
  decimalColumn->addWidget(Note(Setting::DecimalPoint));
  form->addRow(QString(), decimalColumn);

  logOn_ = new QCheckBox(QStringLiteral("&Protokoll:"));
  // Logging starts on exactly when a log path is set; the path field and the browse button follow
  // the check box.
  logOn_->setChecked(!current.logPath.empty());
  logPath_ = new QLineEdit(Q(current.logPath));
  logPath_->setEnabled(logOn_->isChecked());
  browse_ = new QPushButton(QStringLiteral("Durch&suchen…"));
  browse_->setEnabled(logOn_->isChecked());
  auto* logRow = new QHBoxLayout;
  logRow->addWidget(logPath_, 1);
  logRow->addWidget(browse_);
  auto* logColumn = new QVBoxLayout;
  logColumn->addLayout(logRow);
  logColumn->addWidget(Note(Setting::Log));
  form->addRow(logOn_, logColumn);
  // Turning the log on with no path opens the file chooser at once; if that is cancelled,
  // ChooseLogFile turns the log off again.
  connect(logOn_, &QCheckBox::toggled, this, [this](bool on) {
    logPath_->setEnabled(on);
    browse_->setEnabled(on);
    if (on && logPath_->text().isEmpty()) ChooseLogFile();
  });
  connect(browse_, &QPushButton::clicked, this, &QtSettingsDialog::ChooseLogFile);

  reconnect_ =
      new QCheckBox(QStringLiteral("Auf das &Kabel warten, wenn es fehlt oder gezogen wird"));
  reconnect_->setChecked(current.reconnect);
  startAtLogin_ = new QCheckBox(QStringLiteral("Bei der &Anmeldung starten"));
  startAtLogin_->setChecked(current.startAtLogin);
  suggestion_ = Small(QStringLiteral("Beim Start vor dem Einstecken des Kabels empfiehlt sich "
                                     "„Auf das Kabel warten“."),
                      "#805000");
  auto* startColumn = new QVBoxLayout;
  startColumn->addWidget(reconnect_);
  startColumn->addWidget(Note(Setting::Reconnect));
  startColumn->addWidget(startAtLogin_);
  startColumn->addWidget(suggestion_);
  form->addRow(QString(), startColumn);
  // Both boxes feed SuggestWaiting, so the hint follows whichever one changes.
  connect(reconnect_, &QCheckBox::toggled, this, &QtSettingsDialog::SuggestWaiting);
  connect(startAtLogin_, &QCheckBox::toggled, this, &QtSettingsDialog::SuggestWaiting);

  auto* where = new QLabel(QStringLiteral("Gespeichert in %1").arg(Q(program_.SettingsPath())));
  where->setWordWrap(true);
  where->setTextInteractionFlags(Qt::TextSelectableByMouse);
  // Stays hidden until accept has a refusal to show.
  applyProblem_ = Small(QString(), "#b00000");
  buttons_ = new QDialogButtonBox;
  ok_ = buttons_->addButton(QStringLiteral("OK"), QDialogButtonBox::AcceptRole);
  buttons_->addButton(QStringLiteral("Abbrechen"), QDialogButtonBox::RejectRole);
  connect(buttons_, &QDialogButtonBox::accepted, this, &QDialog::accept);
  connect(buttons_, &QDialogButtonBox::rejected, this, &QDialog::reject);

  auto* layout = new QVBoxLayout(this);
  // The dialog grows and shrinks with the notes that show and hide.
  layout->setSizeConstraint(QLayout::SetFixedSize);
  layout->addLayout(form);
  layout->addWidget(where);
  layout->addWidget(applyProblem_);
  layout->addWidget(buttons_);
  // Return anywhere in the dialog is OK; only a button inside the dialog
  // can be its default.
  ok_->setDefault(true);
  // Runs only now that ok_ exists, to set the first problem lines and OK's state.
  SuggestWaiting();
  Recheck();
  after_.combo->setFocus();
}

// The program's command-line note for the setting; it stays hidden when the program gives none.
QLabel* QtSettingsDialog::Note(Setting setting) {
  QLabel* note = Small(Q(program_.CommandLineNote(setting)), "#404080");
  return note;
}

void QtSettingsDialog::BuildKeys(KeysChoice* choice, bool after, const std::string& keys) {
  choice->combo = new QComboBox;
  choice->keys = new QLineEdit;
  choice->problem = Small(QString(), "#b00000");
  // The tables and the count belong together: four entries after, two before, the last one always
  // the key string.
  const auto entries = after ? std::begin(AfterEntries) : std::begin(BeforeEntries);
  const int count = after ? 4 : 2;
  for (int i = 0; i < count; ++i) choice->combo->addItem(QString::fromUtf8(entries[i]));
  // Starts on the last entry and moves to a fixed one whose keys match exactly; for example
  // "{TAB}" after picks index 1, while any unmatched string picks index 3 and is put into the line
  // edit.
  int index = count - 1;
  for (int i = 0; i < count - 1; ++i) {
    if (keys == (after ? AfterKeys[i] : BeforeKeys[i])) index = i;
  }
  // Index and text are set before the connections below, so building the rows runs no Recheck.
  choice->combo->setCurrentIndex(index);
  if (index == count - 1) choice->keys->setText(Q(keys));
  choice->keys->setEnabled(index == count - 1);
  // The lambda keeps the pointer to the member after_ or before_, which lives as long as the
  // dialog.
  connect(choice->combo, &QComboBox::currentIndexChanged, this, [this, choice, count](int i) {
    choice->keys->setEnabled(i == count - 1);
    Recheck();
  });
  connect(choice->keys, &QLineEdit::textChanged, this, [this] { Recheck(); });
  const char* option = after ? "after" : "before";
  connect(choice->keys, &QLineEdit::editingFinished, this,
          [this, choice, option] { TellRefusal(choice, option); });
}

// Which table applies is decided by address, so only after_ and before_ may be passed; the line
// edit's text is returned untrimmed.
std::string QtSettingsDialog::KeysOf(const KeysChoice& choice) const {
  const int index = choice.combo->currentIndex();
  const bool after = &choice == &after_;
  const int last = choice.combo->count() - 1;
  if (index < last) return after ? AfterKeys[index] : BeforeKeys[index];
  return S(choice.keys->text());
}

void QtSettingsDialog::Recheck() {
  bool fine = true;
  for (KeysChoice* choice : {&after_, &before_}) {
    const std::string problem = program_.CheckKeys(KeysOf(*choice));
    choice->problem->setText(problem.empty() ? QString()
                                             : QStringLiteral("Abgelehnt: %1").arg(Q(problem)));
    choice->problem->setVisible(!problem.empty());
    fine = fine && problem.empty();
  }
  // ok_ is tested because the signals could in principle fire before the buttons exist.
  if (ok_ != nullptr) ok_->setEnabled(fine);
}

void QtSettingsDialog::TellRefusal(KeysChoice* choice, const char* option) {
  // For a user at a terminal, once each time the user leaves a refused key
  // string (not at every key typed into it).
  const QString text = choice->problem->isVisible() ? choice->keys->text() : QString();
  // Nothing is written when no refusal shows or when this text was already told; leaving the same
  // refused text twice writes one line.
  if (text.isEmpty() || text == choice->told) return;
  choice->told = text;
  std::fprintf(stderr, "zym-usb: the settings dialog refuses %s \"%s\": %s\n", option,
               S(text).c_str(), program_.CheckKeys(S(text)).c_str());
  std::fflush(stderr);
}

void QtSettingsDialog::ChooseLogFile() {
  const QString path =
      QFileDialog::getSaveFileName(this, QStringLiteral("Protokolldatei wählen"), logPath_->text(),
                                   QStringLiteral("Messwerte (*.csv *.txt);;Alle Dateien (*)"),
                                   nullptr, QFileDialog::DontConfirmOverwrite);
  // A cancelled chooser returns an empty path and leaves the old text; a log still without a path
  // is switched off.
  if (!path.isEmpty()) logPath_->setText(path);
  if (logPath_->text().isEmpty()) logOn_->setChecked(false);
}

void QtSettingsDialog::SuggestWaiting() {
  suggestion_->setVisible(startAtLogin_->isChecked() && !reconnect_->isChecked());
}

SettingsValues QtSettingsDialog::Values() const {
  SettingsValues values;
  values.after = KeysOf(after_);
  values.before = KeysOf(before_);
  values.decimalPoint = decimalPoint_->isChecked();
  // The path is trimmed and sent only while the log is on; otherwise the log path is an empty
  // string.
  values.logPath = logOn_->isChecked() ? S(logPath_->text().trimmed()) : "";
  values.reconnect = reconnect_->isChecked();
  values.startAtLogin = startAtLogin_->isChecked();
  return values;
}

void QtSettingsDialog::accept() {
  Setting setting = Setting::After;
  // Apply may set setting to the one it refuses, so focus can go to the field at fault.
  const std::string problem = program_.Apply(Values(), &setting);
  if (problem.empty()) {
    QDialog::accept();
    return;
  }
  applyProblem_->setText(Q(problem));
  applyProblem_->setVisible(true);
  std::fprintf(stderr, "zym-usb: the settings dialog cannot apply them: %s\n", problem.c_str());
  std::fflush(stderr);
  if (setting == Setting::Log) logPath_->setFocus();
}

}  // namespace platform::linux_backend

// The settings dialog on Qt, in German: the keys after and before each
// reading, the decimal point, the log, waiting for the cable and starting at
// login. A key string is checked as the user types it; OK stays disabled
// while one is refused. OK applies through the program's side of the
// dialog, which may refuse with a reason; the dialog then stays open.
#pragma once

#include <QDialog>

#include "platform/settings_dialog.h"

class QCheckBox;
class QComboBox;
class QDialogButtonBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace platform::linux_backend {

class QtSettingsDialog final : public QDialog {
 public:
  QtSettingsDialog(SettingsDialog& program, QWidget* parent);

 protected:
  void accept() override;

 private:
  // A choice of Enter, Tab, nothing (after) or nothing (before), or a key string.
  struct KeysChoice {
    QComboBox* combo = nullptr;
    QLineEdit* keys = nullptr;
    QLabel* problem = nullptr;
    QString told;  // the refusal last written to standard error
  };
  void BuildKeys(KeysChoice* choice, bool after, const std::string& keys);
  std::string KeysOf(const KeysChoice& choice) const;
  // Checks both key strings, shows what is wrong, enables OK.
  void Recheck();
  void TellRefusal(KeysChoice* choice, const char* option);
  void ChooseLogFile();
  void SuggestWaiting();
  SettingsValues Values() const;
  QLabel* Note(Setting setting);

  SettingsDialog& program_;
  KeysChoice after_, before_;
  QCheckBox* decimalPoint_ = nullptr;
  QCheckBox* logOn_ = nullptr;
  QLineEdit* logPath_ = nullptr;
  QPushButton* browse_ = nullptr;
  QCheckBox* reconnect_ = nullptr;
  QCheckBox* startAtLogin_ = nullptr;
  QLabel* suggestion_ = nullptr;
  QLabel* applyProblem_ = nullptr;
  QDialogButtonBox* buttons_ = nullptr;
  QPushButton* ok_ = nullptr;
};

}  // namespace platform::linux_backend

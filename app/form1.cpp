#include "app/zym_usb.h"

namespace ZYMUSB {

TForm1* Form1 = nullptr;

TForm1::TForm1(platform::Form& window) : Window(window), Panel1(window.Panel1()) {}

void TForm1::FormCreate(TForm1& /*Sender*/) {
  Panel1.SetCaption(CableMissing ? CableMissingText : CableReadyText);
  platform::App().SetIcon(Window.FormIcon());
  USBThread = new TUSBThread();
}

void CreateForm1(platform::Form& window) {
  // Form1 already refers to the new window when FormCreate runs.
  Form1 = new TForm1(window);
  Form1->FormCreate(*Form1);
}

}  // namespace ZYMUSB

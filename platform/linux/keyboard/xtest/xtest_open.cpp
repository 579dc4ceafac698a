#include "platform/linux/keyboard/xtest/xtest_open.h"

#include "platform/linux/keyboard/xtest/xtest_output.h"

namespace platform::linux_backend {

OpenedOutput OpenXTest(OutputContext& context, std::string* error) {
  std::shared_ptr<XTestOutput> xtest = XTestOutput::Open(nullptr, error);
  if (!xtest) return {};
  OpenedOutput opened;
  ChooseKeymap(context, &opened, [&](OpenedOutput* own) {
    own->keymap = xtest->ServerKeymap(&own->layout);
    own->keymapSource = "the X server's";
    return true;
  });
  opened.output = xtest;
  opened.receiver = std::move(xtest);
  return opened;
}

}  // namespace platform::linux_backend

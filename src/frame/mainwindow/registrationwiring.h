#pragma once
// The windows of registration, the specimen library and the statistics, reached from the
// main window and from lower windows (the image list's "大体标本图像").
class W_MDI;

namespace frame {

// Sets the hooks of the lower windows and adds the main window's entries; once per run.
void connectRegistrationWindows(W_MDI *mdi);
// The network-registration option [netlu]: shows or hides "网络登记" and the option menu's
// "预约病人" together.
void setNetRegistration(W_MDI *mdi, bool on);

} // namespace frame

#pragma once
// The maker's name and addresses as the About dialog shows them, kept together in one place.

namespace tirview::ui {

/// The maker's web host, without a scheme; the link opens "http://" followed by it.
inline constexpr char kMakerWebHost[] = "example.org";

/// The maker's e-mail address; the link opens "mailto:" followed by it.
inline constexpr char kMakerEmail[] = "info@example.org";

/// The two lines of the maker's copyright notice.
inline constexpr char kMakerCopyright[] = "\u00A9 2026 Example Software\nВсе права защищены";

}  // namespace tirview::ui

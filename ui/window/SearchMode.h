#pragma once
// What the search bar does with its text in each of its modes: find, filter.

#include <QString>
#include <memory>
#include <string_view>

namespace tirview::ui {

class FilterPane;
class SearchBar;
class TextArea;

/// `text` as the core's searches take it, for as long as `text` is not changed.
inline std::u16string_view SearchText(const QString& text) {
  return {reinterpret_cast<const char16_t*>(text.utf16()), static_cast<std::size_t>(text.size())};
}

/// The work of one mode of a SearchBar; the bar tells it what the user did.
class SearchMode {
 public:
  virtual ~SearchMode() = default;
  /// The bar is about to show.
  virtual void Opening() {}
  /// The bar has been closed.
  virtual void Closed() {}
  /// Enter, F3 or the next button.
  virtual void Next() = 0;
  /// Shift+F3 or the previous button.
  virtual void Previous() {}
  /// The field's text or the case box changed.
  virtual void Changed() {}
  /// Whether its work is running.
  virtual bool IsRunning() const = 0;
};

/// Find: selects the matches of the bar's text in `area`.
std::unique_ptr<SearchMode> MakeFindMode(SearchBar& bar, TextArea& area);

/// Filter: lists in `pane` the lines of `area` that hold the bar's text.
std::unique_ptr<SearchMode> MakeFilterMode(SearchBar& bar, TextArea& area, FilterPane& pane);

}  // namespace tirview::ui

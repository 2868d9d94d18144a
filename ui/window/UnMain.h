#pragma once
// The main window: menu bar, tool bar, text area, progress strip and their commands.

#include <QMainWindow>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "placement/PlacementStore.h"
#include "tirview/core/record/format_settings.h"
#include "tirview/core/file/loader.h"
#include "tirview/platform/settings_watch.h"
#include "window/FileDialogs.h"
#include "window/FileFollow.h"
#include "window/LoadState.h"
#include "window/SaveQuestion.h"

class QAction;
class QFrame;
class QLabel;
class QMenu;
class QProgressBar;
class QToolBar;

namespace tirview::ui {

class FilterPane;
class FormStorage;
class SearchBar;
class SaveJob;
class SummaryDialog;
class TextArea;

/// The main window `Form1`; it is also the loader's window.
class TForm1 : public QMainWindow, public LoadWindow {
  Q_OBJECT

 public:
  /// Builds the window; `open` and `save` replace the standard dialogs, `placement` the
  /// user's placement store, `zoom` the user's store of the text's zoom and `follow_settings`
  /// the user's store of whether the loaded file is followed (tests pass their own).
  explicit TForm1(QWidget* parent = nullptr, std::unique_ptr<FileNameDialog> open = nullptr,
                  std::unique_ptr<FileNameDialog> save = nullptr,
                  std::unique_ptr<PlacementStore> placement = nullptr,
                  std::unique_ptr<PlacementStore> zoom = nullptr,
                  std::unique_ptr<PlacementStore> follow_settings = nullptr);
  ~TForm1() override;

  /// Whether a load is running.
  bool IsLoading() const { return load_.IsRunning(); }
  /// Whether a Save As is running.
  bool IsSaving() const { return save_ != nullptr; }
  /// Whether the summary is being worked out (it hands the event loop control now and then).
  bool IsSummarizing() const;
  /// The summary dialog, once Сводка was chosen; else null.
  SummaryDialog* Summary() const { return summary_; }
  /// Whether the text differs from the one last loaded or saved (edits undone make no
  /// difference).
  bool IsModified() const;
  /// Loads `file_names` once the window has been shown, as if accepted in the Open dialog.
  void OpenAtStart(const QStringList& file_names) { start_files_ = file_names; }
  /// Replaces the question asked before edits would be lost (tests answer it themselves).
  void SetSaveQuestion(SaveQuestion question) { ask_save_ = std::move(question); }
  /// Replaces the dialog that names the file the filter's lines are saved to (tests answer it).
  void SetLinesSaveDialog(std::unique_ptr<FileNameDialog> dialog) {
    lines_dialog_ = std::move(dialog);
  }

  // LoadWindow
  std::filesystem::path OpenFileName() override;
  std::vector<std::filesystem::path> OpenFileNames() override;
  void FileStarting(std::size_t index, const std::filesystem::path& path) override;
  void SetStopEnabled(bool enabled) override;
  void ClearLines() override;
  void AppendRecord(const RawRecord& raw, const SharedLineFormatter& formatter) override;
  void AppendRecords(std::span<const RawRecord> records,
                     const SharedLineFormatter& formatter) override;
  std::size_t RecordsBeforeEvents() override;
  RecordBatches* Batches() override;
  void SetLinesVisible(bool visible) override;
  void SetProgress(int percent) override;
  void SetProgressVisible(bool visible) override;
  void SetStopRequested(bool requested) override { load_.SetStopRequested(requested); }
  bool StopRequested() const override { return load_.StopRequested(); }
  void ProcessEvents() override;
  const FormatSettings& Settings() const override { return settings_; }
  void LoadEnded(const BufferFile& file) override;

  /// Whether the loaded file is being followed now.
  bool IsFollowing() const;
  /// The note in the bottom strip (following ended), or empty.
  QString StripNote() const;

  /// Loads the file last accepted in the Open dialog.
  void FileOpen1Accept();
  /// Saves the text area to the file last accepted in the Save dialog, or CSV rows of its
  /// lines in record form when that file type was chosen; true when the text was saved.
  bool FileSaveAs1Accept();
  /// Cancels the running save, or else asks the running load to stop after its current
  /// record.
  void StopExecute();
  /// Shows the About dialog.
  void Action2Execute();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void showEvent(QShowEvent* event) override;
  bool event(QEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  // What telling the user that memory ran out takes at most: the message box, its fonts and
  // the repaint of the window behind it.
  static constexpr std::size_t kMemoryReserveBytes = std::size_t{32} << 20;

  void CreateActions();
  void CreateEditActions();
  void CreateZoomActions();
  void CreateTextMenu();
  void RestoreZoom(std::unique_ptr<PlacementStore> zoom);
  void StoreZoom(int pixels);
  void CreateMenus();
  void CreateToolBar();
  void CreateCentralArea();
  void FormCreate();
  void RunLoad();
  void RunLoadReported();
  void ReportOutOfMemory() noexcept;
  void OpenNamed(const QStringList& file_names);
  void ShowFileCount();
  bool HandleFileDrag(QEvent* event);
  bool RunSaveAs();
  void WaitForSave(SaveJob& job);
  void EndSaving();
  bool SettleEdits();
  void UpdateEditCommands();
  void KeyboardBack();
  void NoteFocus(QWidget* old, QWidget* now);
  bool EditTargetFocused() const;
  void RunEditCommand(QAction* action, void (TextArea::*command)());
  QRect FirstStartFrame() const;
  void PlaceAtStart();
  void CreateFollow(std::unique_ptr<PlacementStore> settings);
  void SetFollowWanted(bool wanted);
  void AddFollowedRecords(std::span<const RawRecord> records);
  void FollowedFileChanged();
  void SetStripNote(const QString& note);
  void CreateFilterActions();
  void SaveFilteredLines();
  void CreateSummaryAction();
  void ShowSummary();

  QMenuBar* MainMenuActionBar1 = nullptr;
  QToolBar* ActionToolBar1 = nullptr;
  TextArea* Memo1 = nullptr;
  QFrame* Panel = nullptr;
  QProgressBar* ProgressBar = nullptr;
  QLabel* strip_note_ = nullptr;  // beside the progress bar, shown while no load runs
  SearchBar* find_bar_ = nullptr;
  FilterPane* filter_pane_ = nullptr;
  SearchBar* filter_bar_ = nullptr;
  SummaryDialog* summary_ = nullptr;  // made when first asked for
  QMenu* edit_menu_ = nullptr;
  QMenu* text_menu_ = nullptr;  // the text area's context menu

  QAction* FileOpen2 = nullptr;
  QAction* FileSaveAs2 = nullptr;
  QAction* Action1 = nullptr;
  QAction* FileFollow1 = nullptr;
  QAction* FileExit2 = nullptr;
  QAction* EditCut2 = nullptr;
  QAction* EditCopy2 = nullptr;
  QAction* EditPaste2 = nullptr;
  QAction* EditSelectAll2 = nullptr;
  QAction* EditUndo2 = nullptr;
  QAction* EditDelete2 = nullptr;
  QAction* EditFind1 = nullptr;
  QAction* EditGoTo1 = nullptr;
  QAction* EditFilter1 = nullptr;
  QAction* FilterSave1 = nullptr;
  QAction* EditSummary1 = nullptr;  // in the filter pane's context menu
  QAction* Action2 = nullptr;
  QAction* ViewZoomIn1 = nullptr;
  QAction* ViewZoomOut1 = nullptr;
  QAction* ViewZoomReset1 = nullptr;

  std::unique_ptr<FileNameDialog> FileOpen1;
  std::unique_ptr<FileNameDialog> FileSaveAs1;
  std::unique_ptr<FileNameDialog> lines_dialog_;  // names the file the filter's lines go to
  FormStorage* FormStorage_ = nullptr;
  std::unique_ptr<PlacementStore> zoom_store_;  // group "Memo1": the text's font height
  FileFollow* follow_ = nullptr;
  std::unique_ptr<PlacementStore> follow_settings_;  // group "FileFollow"
  SharedLineFormatter follow_formatter_;              // renders the lines of followed records
  std::optional<FollowedFile> load_end_;              // where the last load ended

  SaveQuestion ask_save_ = AskToSaveChanges;

  FormatSettings settings_;
  // Reads the settings again when the system announces new ones.
  platform::RegionalSettingsWatch settings_watch_;
  LoadState load_;
  SaveJob* save_ = nullptr;            // the running save, if any
  bool close_after_save_ = false;      // the window was asked to close during the save
  std::vector<std::filesystem::path> loaded_files_;  // the buffer files the text was loaded from
  std::vector<std::uint64_t> file_starts_;  // the document's record count as each began
  QStringList start_files_;                 // loaded once the window is shown
  int shown_progress_ = -1;
  bool memo_before_menu_ = false;  // the text area had the focus when the menu bar took it
  bool placed_ = false;
};

}  // namespace tirview::ui

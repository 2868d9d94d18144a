#include "window/UnMain.h"

// Following the loaded file: the tick, kept between runs, the records it appends and the note
// in the bottom strip when following ends.

#include <QLabel>
#include <utility>

#include "shared/ErrorDisplay.h"
#include "text/TextArea.h"

namespace tirview::ui {
namespace {

// The settings group beside the placement's "TForm1" that keeps whether the file is followed.
const QString kFollowGroup = QStringLiteral("FileFollow");
const QString kFollowValue = QStringLiteral("Enabled");
const QString kFollowEnded = QStringLiteral("Файл изменён: слежение остановлено");

}  // namespace

void TForm1::CreateFollow(std::unique_ptr<PlacementStore> settings) {
  follow_settings_ = settings ? std::move(settings) : MakeUserPlacementStore(kFollowGroup);
  follow_ = new FileFollow([this](std::span<const RawRecord> records) { AddFollowedRecords(records); },
                           [this] { FollowedFileChanged(); }, this);
  std::optional<QString> stored;
  RunGuarded([this, &stored] { stored = follow_settings_->ReadString(kFollowValue); });
  follow_->SetWanted(stored == QStringLiteral("1"));
}

void TForm1::SetFollowWanted(bool wanted) {
  follow_->SetWanted(wanted);
  if (follow_->IsFollowing()) SetStripNote({});
  RunGuarded([this, wanted] {
    follow_settings_->WriteString(kFollowValue, wanted ? QStringLiteral("1") : QStringLiteral("0"));
    follow_settings_->Commit();
  });
}

bool TForm1::IsFollowing() const { return follow_->IsFollowing(); }

QString TForm1::StripNote() const { return strip_note_->text(); }

void TForm1::SetStripNote(const QString& note) {
  strip_note_->setText(note);
  strip_note_->setVisible(!note.isEmpty());
}

// Appended records are not edits: the document keeps a text as saved so. Whatever shows the
// text hears of them from the document.
void TForm1::AddFollowedRecords(std::span<const RawRecord> records) {
  Memo1->Document().AddRecordsAfterRecords(records, follow_formatter_);
}

void TForm1::FollowedFileChanged() { SetStripNote(kFollowEnded); }

}  // namespace tirview::ui

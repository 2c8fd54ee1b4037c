/*
 * Edits a story's ID, name, priority, four assignee lists and rich-text description, next to a
 * status table. LoadControls fills the controls with loading_ set, so the resulting signals are
 * not taken as user edits. Validate checks the texts before anything is saved. SaveControls writes
 * only the fields that differ, and the description only when it was edited. OnApply routes the
 * save through the document's ApplyChange. Each assignee list shows the assignee that all the
 * story's tasks share for its slot and work type, or kDifferent when they disagree.
 */
#include "sheets/StoryGeneralPage.h"

#include "core/FormattedMessage.h"
#include "core/RtfText.h"
#include "core/TextEncoding.h"
#include "core/Translator.h"
#include "grid/StatusGrid.h"
#include "model/Iteration.h"
#include "model/Project.h"
#include "model/Resource.h"
#include "model/ResourceList.h"
#include "model/Story.h"
#include "model/UndoHistory.h"
#include "sheets/BaseSheet.h"
#include "sheets/DataExchange.h"
#include "sheets/DescriptionTextEdit.h"
#include "sheets/RichTextConversion.h"
#include "sheets/ThemedBorder.h"
#include "shell/document/KestrelmondeDoc.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSortFilterProxyModel>
#include <QStandardItemModel>
#include <QTextEdit>
#include <QTimer>
#include <memory>
#include <optional>

#include <climits>
#include <memory>
#include <optional>

namespace km {
namespace {

QString Text(const char* english) {
    return QString::fromStdU16String(Translator::Translate("StoryGeneral", english));
}

QString Wide(const std::string& utf8) {
    return QString::fromStdU16String(Utf8ToWide(utf8));
}

// A decimal number read as the C library reads one: leading blanks and a
// sign accepted, reading stops at the first other character, no digits is 0.
long ReadDecimal(const QString& text) {
    // Examples: "  -12ab" gives -12, "abc" and "" give 0, and digits past LONG_MAX give LONG_MAX,
    // or LONG_MIN for a negative sign.
    int i = 0;
    while (i < text.size() && text[i].isSpace())
        ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-'))
        negative = text[i++] == u'-';
    long long value = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        value = value * 10 + (text[i].unicode() - u'0');
        if (value > LONG_MAX)
            return negative ? LONG_MIN : LONG_MAX;
    }
    return static_cast<long>(negative ? -value : value);
}

// The index of the item whose whole text equals `text`, letter case ignored.
int FindExact(const QComboBox& list, const QString& text) {
    // Linear and case-insensitive over whole item texts; -1 when nothing matches.
    for (int i = 0; i < list.count(); ++i) {
        if (list.itemText(i).compare(text, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// The lists keep their items sorted as the user reads them.
void AddSorted(QComboBox& list, const QString& text) {
    // The new text goes in after every item that sorts equal to it or before it. Example: "Ann",
    // "Bob" plus "Ben" inserts at 1. An empty text goes first.
    int at = 0;
    while (at < list.count() && list.itemText(at).localeAwareCompare(text) <= 0)
        ++at;
    list.insertItem(at, text);
}

}  // namespace

// Shown when the tasks disagree; SaveControls skips any list still showing it, so those tasks keep
// their own assignees.
const std::u16string StoryGeneralPage::kDifferent = u"- DIFFERENT -";

StoryGeneralPage::StoryGeneralPage(KestrelmondeDoc& document, Story& story)
    : BasePage(Text("General"), &document), document_(document), story_(story) {}

StoryGeneralPage::~StoryGeneralPage() = default;

void StoryGeneralPage::OnInitDialog() {
    auto* layout = new QGridLayout(this);
    auto label = [this](const char* text) {
        auto* l = new QLabel(Text(text), this);
        l->setTextFormat(Qt::PlainText);
        return l;
    };
    idEdit_ = new QLineEdit(this);
    nameEdit_ = new QLineEdit(this);
    priorityEdit_ = new QLineEdit(this);
    priorityEdit_->setValidator(
        new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), priorityEdit_));
    for (auto& list : assignees_)
        list = new QComboBox(this);
    description_ = new DescriptionTextEdit(this);
    description_->setAcceptRichText(true);
    description_->setTabChangesFocus(false);
    status_ = new StatusGrid(nullptr, nullptr, &story_, this);

    layout->addWidget(label("Story ID:"), 0, 0);
    layout->addWidget(idEdit_, 0, 1);
    layout->addWidget(label("Priority:"), 0, 2);
    layout->addWidget(priorityEdit_, 0, 3);
    layout->addWidget(label("Name:"), 1, 0);
    layout->addWidget(nameEdit_, 1, 1, 1, 3);
    layout->addWidget(label("Assign ALL coding:"), 2, 0);
    layout->addWidget(assignees_[0], 2, 1);
    layout->addWidget(assignees_[1], 2, 2, 1, 2);
    layout->addWidget(label("Assign ALL testing:"), 3, 0);
    layout->addWidget(assignees_[2], 3, 1);
    layout->addWidget(assignees_[3], 3, 2, 1, 2);
    layout->addWidget(status_, 4, 0, 1, 4);
    layout->addWidget(label("Description (RTF):"), 5, 0, 1, 4);
    layout->addWidget(description_, 6, 0, 1, 4);
    layout->setColumnStretch(1, 1);
    layout->setColumnStretch(3, 1);
    layout->setRowStretch(6, 1);

    status_->Setup();
    status_->setMinimumHeight(110);
    status_->setMaximumHeight(130);
    // Changes made during loading are ignored; user edits set descriptionChanged_, which both
    // IsModified and SaveControls rely on.
    connect(description_, &QTextEdit::textChanged, this, [this] {
        if (loading_)
            return;
        descriptionChanged_ = true;
        if (Sheet())
            Sheet()->ScheduleUpdate();
    });
    for (QComboBox* list : assignees_)
        connect(list, &QComboBox::currentIndexChanged, this, [this] {
            if (!loading_ && Sheet())
                Sheet()->ScheduleUpdate();
        });
    AttachThemedBorder(description_);
    // Lists 0 and 1 sit in the row labelled coding, 2 and 3 in the row labelled testing.
    for (int list = 0; list < 4; ++list)
        FillAssigneeList(list);
    BasePage::OnInitDialog();
    // The caret at the start of the name once the sheet has settled.
    QTimer::singleShot(0, nameEdit_, [edit = nameEdit_] { edit->setCursorPosition(0), edit->deselect(); });
}

void StoryGeneralPage::resizeEvent(QResizeEvent* event) {
    BasePage::resizeEvent(event);
    // The status table spreads its columns over the width it is given.
    if (status_ && HasWindow())
        QTimer::singleShot(0, status_, [status = status_] { status->Fill(); });
}

bool StoryGeneralPage::HasTaskOfWorkType(int32_t workType) const {
    for (const auto& task : story_.tasks) {
        if (task->workType == workType)
            return true;
    }
    return false;
}

std::u16string StoryGeneralPage::CommonAssignee(int list) const {
    std::string common;
    // When the tasks do not share an assignee, the text is kDifferent.
    if (!story_.GetCommonAssignee(common, SlotOf(list), WorkTypeOf(list)))
        return kDifferent;
    return Utf8ToWide(common);
}

void StoryGeneralPage::FillAssigneeList(int list) {
    QComboBox& box = *assignees_[static_cast<size_t>(list)];
    const bool was = loading_;
    // The previous flag is restored rather than cleared, so a call made during LoadControls does
    // not end the outer loading early.
    loading_ = true;
    box.clear();
    // A story with no iteration gets only the common text and the empty item.
    if (const Iteration* iteration = story_.owner) {
        for (const auto& resource : iteration->resources->resources)
            AddSorted(box, Wide(resource->name));
    }
    const QString common = QString::fromStdU16String(CommonAssignee(list));
    // A common name that is not among the iteration's resources is still added so it can be
    // selected; kDifferent enters the list the same way.
    if (!common.isEmpty() && FindExact(box, common) < 0)
        AddSorted(box, common);
    // The empty item lets the user choose no one, which SaveControls writes as an empty assignee.
    AddSorted(box, QString());
    loading_ = was;
}

void StoryGeneralPage::LoadControls() {
    if (!HasWindow())
        return;
    loading_ = true;
    idText_ = Utf8ToWide(story_.shortName);
    nameText_ = Utf8ToWide(story_.name);
    priority_ = story_.priority;
    // With no RTF, the plain description is shown without carriage returns; RTF bytes that are not
    // recognised fall back to the plain description.
    if (story_.rtf.empty()) {
        QString plain = Wide(story_.description);
        plain.remove(QChar(u'\r'));
        description_->LoadPlainText(plain);
    } else {
        const std::string_view bytes(reinterpret_cast<const char*>(story_.rtf.data()), story_.rtf.size());
        if (LooksLikeRtf(bytes))
            description_->LoadRtf(ReadRtf(bytes));
        else
            description_->LoadPlainText(Wide(story_.description));
    }
    for (int list = 0; list < 4; ++list) {
        QComboBox& box = *assignees_[static_cast<size_t>(list)];
        const QString common = QString::fromStdU16String(CommonAssignee(list));
        // An empty common text leaves no selection (-1); any other text is found because
        // FillAssigneeList added it.
        box.setCurrentIndex(common.isEmpty() ? -1 : FindExact(box, common));
    }
    // Pushes idText_, nameText_ and priority_ into the edits through DoDataExchange.
    UpdateData(false);
    status_->Fill();
    loading_ = false;
    // Cleared after loading, so the load itself never counts as an edit.
    descriptionChanged_ = false;
}

void StoryGeneralPage::DoDataExchange(DataExchange& dx) {
    BasePage::DoDataExchange(dx);
    ExchangeText(dx, idEdit_, idText_);
    ExchangeText(dx, nameEdit_, nameText_);
    ExchangeInt(dx, priorityEdit_, priority_);
    // The priority's range of 0 to 1000000 is checked only when saving.
    if (dx.Saving())
        ValidateMinMaxInt(dx, priority_, 0, 1000000);
}

bool StoryGeneralPage::Validate(std::u16string& message, QWidget*& control, bool& isEdit) const {
    if (!HasWindow())
        return true;
    auto fail = [&](QWidget* where, std::u16string text) {
        message = std::move(text);
        control = where;
        isEdit = true;
        return false;
    };
    const QString id = idEdit_->text();
    // The checks run in order: empty, whitespace only, too long, then unique within the iteration
    // ignoring case, so "ab" clashes with another story's "AB".
    if (id.isEmpty())
        return fail(idEdit_, Translator::Translate("StoryGeneral", "Story ID cannot be empty."));
    if (id.trimmed().isEmpty())
        return fail(idEdit_,
                    Translator::Translate("StoryGeneral", "Story ID cannot consist of whitespaces."));
    if (id.size() > kMaxTextLength)
        return fail(idEdit_, FormatTranslatedMessageInt(
                                 "StoryGeneral", "Story ID cannot exceed %1% characters.", kMaxTextLength));
    if (const Iteration* iteration = story_.owner) {
        for (const auto& other : iteration->stories) {
            if (other.get() != &story_ && Wide(other->shortName).compare(id, Qt::CaseInsensitive) == 0)
                return fail(idEdit_, FormatTranslatedMessage("StoryGeneral", "Story ID '%1%' is not unique.",
                                                             id.toStdU16String()));
        }
    }
    const QString name = nameEdit_->text();
    if (name.isEmpty())
        return fail(nameEdit_, Translator::Translate("StoryGeneral", "Story Name cannot be empty."));
    if (name.trimmed().isEmpty())
        return fail(nameEdit_,
                    Translator::Translate("StoryGeneral", "Story name cannot consist of whitespaces."));
    if (name.size() > kMaxTextLength)
        return fail(nameEdit_,
                    FormatTranslatedMessageInt("StoryGeneral", "Story Name cannot exceed %1% characters.",
                                               kMaxTextLength));
    const QString priority = priorityEdit_->text();
    // Zero is accepted only as the exact text "0": "" and "00" both fail, while "007" reads as 7
    // and passes.
    if (ReadDecimal(priority) == 0 && priority != QStringLiteral("0"))
        return fail(priorityEdit_,
                    FormatTranslatedMessage("StoryGeneral", "User Story priority '%1%' is not numeric.",
                                            priority.toStdU16String()));
    message.clear();
    control = nullptr;
    isEdit = true;
    return true;
}

bool StoryGeneralPage::IsModified() const {
    // New stories, and stories flagged as changed, always count as modified.
    if (story_.isNew || flaggedChanged_)
        return true;
    if (!HasWindow())
        return false;
    if (idEdit_->text() != Wide(story_.shortName) || nameEdit_->text() != Wide(story_.name))
        return true;
    const QString priority = priorityEdit_->text();
    const long value = ReadDecimal(priority);
    // Example: text "12" with a stored 12 is unchanged; an empty text counts as modified even when
    // the stored priority is 0.
    if (!((value != 0 || priority == QStringLiteral("0")) && value == story_.priority))
        return true;
    for (int list = 0; list < 4; ++list) {
        // A list that still shows kDifferent matches for as long as the tasks still disagree.
        if (assignees_[static_cast<size_t>(list)]->currentText().toStdU16String() != CommonAssignee(list))
            return true;
    }
    return descriptionChanged_;
}

bool StoryGeneralPage::IsNewObject() const {
    return story_.isNew;
}

void StoryGeneralPage::SaveControls() {
    if (!HasWindow())
        return;
    bool changed = false;
    // changed becomes true only for fields whose value really differs, so an unedited save does
    // not mark the story.
    auto assign = [&changed](auto& field, const auto& value) {
        if (field != value) {
            field = value;
            changed = true;
        }
    };
    assign(story_.shortName, WideToUtf8(idText_));
    assign(story_.name, WideToUtf8(nameText_));
    assign(story_.priority, static_cast<int32_t>(priority_));
    for (int list = 0; list < 4; ++list) {
        QComboBox& box = *assignees_[static_cast<size_t>(list)];
        const std::u16string choice = box.currentText().toStdU16String();
        if (choice == kDifferent)
            continue;
        story_.SetAssigneeForAll(SlotOf(list), WorkTypeOf(list), WideToUtf8(choice));
        // After the assignment every task agrees, so the kDifferent item is dropped; loading_
        // keeps that removal from scheduling an update.
        const int different = box.findText(QString::fromStdU16String(kDifferent), Qt::MatchExactly);
        if (different >= 0) {
            loading_ = true;
            box.removeItem(different);
            loading_ = false;
        }
    }
    // Rewritten only when edited: what another client wrote and this page
    // cannot show survives a save that did not touch the description.
    if (descriptionChanged_)
        SaveDescription();
    if (changed)
        story_.MarkModified();
}

void StoryGeneralPage::SaveDescription() {
    // Both the plain text and the RTF are rewritten from the editor's content.
    const RtfDocument document = SaveRtfDocument(*description_->document());
    // Kept as Unicode: another client reads it as UTF-8, every character intact.
    story_.description = WideToUtf8(RtfPlainText(document));
    const std::string rtf = WriteRtf(document);
    story_.rtf.assign(rtf.begin(), rtf.end());
    story_.rtfSynchronized = false;
    story_.MarkModified();
    descriptionChanged_ = false;
}

bool StoryGeneralPage::OnApply() {
    BaseSheet* sheet = Sheet();
    // Nothing happens without a sheet, a project or changes to apply; every path returns false.
    if (!sheet || !story_.GetProject() || !sheet->HasChangesToApply())
        return false;
    // The base apply runs inside the document's ApplyChange for this story and the active page;
    // the flags are then cleared so that IsModified compares against the saved story.
    document_.ApplyChange(story_, sheet->ActivePageIndex(), [this] { BasePage::OnApply(); });
    descriptionChanged_ = false;
    flaggedChanged_ = false;
    return false;
}

void StoryGeneralPage::UpdatePageControls() {
    if (!HasWindow())
        return;
    // The coding lists are enabled only if the story has a task of work type 1, and the testing
    // lists only if it has one of work type 2.
    const bool coding = HasTaskOfWorkType(1);
    const bool testing = HasTaskOfWorkType(2);
    assignees_[0]->setEnabled(coding);
    assignees_[1]->setEnabled(coding);
    assignees_[2]->setEnabled(testing);
    assignees_[3]->setEnabled(testing);
}

}  // namespace km

/*
 * Emulates the part of Excel's automation object model that the export code drives, building an
 * in-memory workbook and writing it as an .xlsx file. Calls start at ApplicationObject and walk
 * Workbooks.Add, Worksheets.Item and Worksheet.Range down to Font and Interior. Each child holds
 * shared_ptrs to the same BookModel or SheetModel, so an edit made through any of them lands in
 * the one model that SaveAs writes. Every call passes through ServerObject::Invoke, which logs it
 * and rejects unknown members before the subclass's Call runs. The call log and clipboard source
 * are file-wide pointers set by the Install functions.
 */
#include "export/ExcelApplication.h"

#include "core/FileMessageDetail.h"
#include "core/TextEncoding.h"
#include "export/ExcelBook.h"
#include "export/ExportScratchFile.h"

#include <algorithm>
#include <utility>

namespace km {

namespace {

// Null means no logging and no clipboard; both are swapped by the Install functions at the end of
// the file.
AutomationCallLog* g_callLog = nullptr;
ClipboardImageSource* g_clipboard = nullptr;

// The empty text is reached only for a value outside the three enumerators.
const char* KindText(InvokeKind kind) {
    switch (kind) {
        case InvokeKind::Method: return "call";
        case InvokeKind::PropertyGet: return "get";
        case InvokeKind::PropertyPut: return "put";
    }
    return "";
}

using Args = std::vector<AutomationValue>;

// Requires the exact variant alternative: an int32_t where a double is asked for gives "Type
// mismatch.", and an index past the end gives "Invalid number of parameters.".
template <typename T>
T Arg(const Args& args, size_t index) {
    if (index >= args.size())
        throw AutomationException("Invalid number of parameters.");
    const T* value = std::get_if<T>(&args[index]);
    if (!value)
        throw AutomationException("Type mismatch.");
    return *value;
}

// An integer given as either width.
int IntArg(const Args& args, size_t index) {
    // Tries int16_t first and otherwise demands int32_t. For example, short 7 and long 7 both give
    // 7, while double 7 throws "Type mismatch.".
    if (index < args.size() && std::holds_alternative<int16_t>(args[index]))
        return Arg<int16_t>(args, index);
    return Arg<int32_t>(args, index);
}

// Counts must match exactly. Optional arguments a caller leaves out still have to be sent as
// MissingArgument entries.
void ExpectCount(const Args& args, size_t count) {
    if (args.size() != count)
        throw AutomationException("Invalid number of parameters.");
}

// The base of the server's objects: it looks the member up, writes the
// call to the log and hands it on.
class ServerObject : public DispatchObject {
public:
    explicit ServerObject(const char* className) : className_(className) {}

    // The line is logged before the member check, so calls to unknown members also appear, with
    // "?" as the name. For example, a column width put logs "242 Range.ColumnWidth put (double
    // 12)". Subclasses supply only MemberName and Call.
    AutomationValue Invoke(int dispid, InvokeKind kind, const Args& args) final {
        const char* member = MemberName(dispid, kind);
        if (g_callLog) {
            std::string line = std::to_string(dispid) + " " + className_ + "." + (member ? member : "?") +
                               " " + KindText(kind) + " (";
            for (size_t i = 0; i < args.size(); ++i)
                line += (i ? ", " : "") + DescribeAutomationValue(args[i]);
            g_callLog->calls.push_back(line + ")");
        }
        if (!member)
            throw AutomationException(std::string("Unknown name: ") + className_ + " has no such member.");
        return Call(dispid, args);
    }

protected:
    // Returns null for any dispid and kind pair the object does not serve; Call is reached only
    // for pairs that have a name.
    virtual const char* MemberName(int dispid, InvokeKind kind) const = 0;
    virtual AutomationValue Call(int dispid, const Args& args) = 0;

private:
    const char* className_;
};

// The cell properties a range, its font and its interior put.
using CellEdit = void (*)(SheetCell&, const AutomationValue&);

// Both bounds are inclusive. Rows 1 to 2 by columns 1 to 3 give six calls of edit, row by row. A
// whole-column range is refused before any cell is touched.
void ForEachCell(SheetModel& sheet, const CellRange& range, const std::function<void(SheetCell&)>& edit) {
    if (range.wholeColumns)
        throw AutomationException("Whole columns accept only a column width here.");
    for (int row = range.firstRow; row <= range.lastRow; ++row)
        for (int col = range.firstCol; col <= range.lastCol; ++col)
            edit(sheet.At(row, col));
}

class FontObject : public ServerObject {
public:
    FontObject(std::shared_ptr<SheetModel> sheet, CellRange range)
        : ServerObject("Font"), sheet_(std::move(sheet)), range_(range) {}

protected:
    const char* MemberName(int dispid, InvokeKind kind) const override {
        if (kind != InvokeKind::PropertyPut)
            return nullptr;
        // Font members can only be put. Bold and Italic take any nonzero integer as true.
        return dispid == 96 ? "Bold" : dispid == 101 ? "Italic" : dispid == 99 ? "Color" : nullptr;
    }
    AutomationValue Call(int dispid, const Args& args) override {
        ExpectCount(args, 1);
        // One integer serves all three members. A colour keeps only its low 24 bits, e.g.
        // 0x01FF0000 becomes 0xFF0000.
        const int value = IntArg(args, 0);
        ForEachCell(*sheet_, range_, [&](SheetCell& cell) {
            if (dispid == 96)
                cell.bold = value != 0;
            if (dispid == 101)
                cell.italic = value != 0;
            if (dispid == 99)
                cell.fontColor = static_cast<uint32_t>(value) & 0xFFFFFF;
        });
        return {};
    }

private:
    std::shared_ptr<SheetModel> sheet_;
    CellRange range_;
};

class InteriorObject : public ServerObject {
public:
    InteriorObject(std::shared_ptr<SheetModel> sheet, CellRange range)
        : ServerObject("Interior"), sheet_(std::move(sheet)), range_(range) {}

protected:
    const char* MemberName(int dispid, InvokeKind kind) const override {
        return dispid == 99 && kind == InvokeKind::PropertyPut ? "Color" : nullptr;
    }
    AutomationValue Call(int, const Args& args) override {
        ExpectCount(args, 1);
        // Masked to 24 bits as in FontObject, and the same value is written to every cell of the
        // range.
        const auto colour = static_cast<uint32_t>(IntArg(args, 0)) & 0xFFFFFF;
        ForEachCell(*sheet_, range_, [&](SheetCell& cell) { cell.interiorColor = colour; });
        return {};
    }

private:
    std::shared_ptr<SheetModel> sheet_;
    CellRange range_;
};

class RangeObject : public ServerObject {
public:
    RangeObject(std::shared_ptr<SheetModel> sheet, CellRange range)
        : ServerObject("Range"), sheet_(std::move(sheet)), range_(range) {}

protected:
    // Activate is a method, Font and Interior are gets, and the rest are puts. A dispid paired
    // with the wrong kind is unknown.
    const char* MemberName(int dispid, InvokeKind kind) const override {
        switch (kind) {
            case InvokeKind::Method: return dispid == 304 ? "Activate" : nullptr;
            case InvokeKind::PropertyGet:
                return dispid == 146 ? "Font" : dispid == 129 ? "Interior" : nullptr;
            case InvokeKind::PropertyPut:
                switch (dispid) {
                    case 242: return "ColumnWidth";
                    case 136: return "HorizontalAlignment";
                    case 261: return "Formula";
                    case 193: return "NumberFormat";
                }
        }
        return nullptr;
    }

    AutomationValue Call(int dispid, const Args& args) override {
        switch (dispid) {
            case 304:
                // Only the range's top-left cell is recorded. Worksheet Paste later places its
                // picture there.
                sheet_->activeRow = range_.firstRow;
                sheet_->activeCol = range_.firstCol;
                return {};
            // The returned objects share this sheet and range, so their puts write straight into
            // the sheet.
            case 146: return std::make_shared<FontObject>(sheet_, range_);
            case 129: return std::make_shared<InteriorObject>(sheet_, range_);
            case 242: {
                ExpectCount(args, 1);
                // ColumnWidth writes columnWidths directly instead of going through ForEachCell,
                // so it is the one put a whole-column range accepts. A NaN width fails the range
                // test, because every comparison with NaN is false.
                const double width = Arg<double>(args, 0);
                if (!(width >= 0 && width <= 255))
                    throw AutomationException("Unable to set the ColumnWidth property.");
                for (int col = range_.firstCol; col <= range_.lastCol; ++col)
                    sheet_->columnWidths[col] = width;
                return {};
            }
            case 136: {
                ExpectCount(args, 1);
                const int alignment = IntArg(args, 0);
                // Only the value 4 sets rightAligned; any other value clears it on every cell of
                // the range.
                ForEachCell(*sheet_, range_, [&](SheetCell& cell) { cell.rightAligned = alignment == 4; });
                return {};
            }
            case 261: {
                ExpectCount(args, 1);
                const std::u16string text = Arg<std::u16string>(args, 0);
                // The limit counts UTF-16 code units, since text is a u16string.
                if (text.size() > 32767)
                    throw AutomationException("A cell holds at most 32,767 characters.");
                ForEachCell(*sheet_, range_, [&](SheetCell& cell) { ClassifyCellEntry(cell, text); });
                return {};
            }
            case 193: {
                ExpectCount(args, 1);
                // Only the exact format "@" marks cells as text; any other format string clears
                // the mark.
                const bool text = Arg<std::u16string>(args, 0) == u"@";
                ForEachCell(*sheet_, range_, [&](SheetCell& cell) { cell.textFormat = text; });
                return {};
            }
        }
        return {};
    }

private:
    std::shared_ptr<SheetModel> sheet_;
    CellRange range_;
};

class WorksheetObject : public ServerObject {
public:
    WorksheetObject(std::shared_ptr<BookModel> book, std::shared_ptr<SheetModel> sheet)
        : ServerObject("Worksheet"), book_(std::move(book)), sheet_(std::move(sheet)) {}

protected:
    const char* MemberName(int dispid, InvokeKind kind) const override {
        switch (kind) {
            case InvokeKind::Method:
                // The Delete, Activate and Paste methods, the Range get and the Name put are the
                // only members of a worksheet.
                return dispid == 117   ? "Delete"
                       : dispid == 304 ? "Activate"
                       : dispid == 211 ? "Paste"
                                       : nullptr;
            case InvokeKind::PropertyGet: return dispid == 197 ? "Range" : nullptr;
            case InvokeKind::PropertyPut: return dispid == 110 ? "Name" : nullptr;
        }
        return nullptr;
    }

    AutomationValue Call(int dispid, const Args& args) override {
        switch (dispid) {
            case 117: {
                auto& sheets = book_->sheets;
                if (sheets.size() <= 1)
                    throw AutomationException("A workbook must keep at least one sheet.");
                // Removes the sheet from the book by pointer identity; this object and any
                // RangeObject still hold the sheet, but SaveAs no longer sees it.
                sheets.erase(std::remove(sheets.begin(), sheets.end(), sheet_), sheets.end());
                return {};
            }
            // Worksheet Activate is accepted and logged but changes nothing.
            case 304: return {};
            case 211: return Paste(args);
            case 197: {
                // Two arguments are required, but only the first, the reference text, is read; the
                // second may be a MissingArgument.
                ExpectCount(args, 2);
                const auto range = ParseCellRange(Arg<std::u16string>(args, 0));
                if (!range)
                    throw AutomationException("The range reference is not valid.");
                return std::make_shared<RangeObject>(sheet_, *range);
            }
            case 110: {
                ExpectCount(args, 1);
                const std::u16string name = Arg<std::u16string>(args, 0);
                if (!IsValidSheetName(name))
                    throw AutomationException("The sheet name \"" + WideToUtf8(name) +
                                              "\" is not valid: it must have 1 to 31 characters, none of : "
                                              "\\ / ? * [ ], and must not begin "
                                              "or end with an apostrophe.");
                // Duplicate names across sheets are not checked here.
                sheet_->name = name;
                return {};
            }
        }
        return {};
    }

private:
    AutomationValue Paste(const Args& args) {
        // Two arguments are required but neither is read. The picture goes to the active cell last
        // set by a Range Activate.
        ExpectCount(args, 2);
        std::vector<unsigned char> png =
            g_clipboard ? g_clipboard->GetClipboardPng() : std::vector<unsigned char>{};
        if (png.empty())
            throw AutomationException("The clipboard holds no picture to paste.");
        sheet_->pictures.push_back({sheet_->activeRow, sheet_->activeCol, std::move(png)});
        return {};
    }

    std::shared_ptr<BookModel> book_;
    std::shared_ptr<SheetModel> sheet_;
};

class SheetsObject : public ServerObject {
public:
    explicit SheetsObject(std::shared_ptr<BookModel> book) : ServerObject("Sheets"), book_(std::move(book)) {}

protected:
    const char* MemberName(int dispid, InvokeKind kind) const override {
        if (kind != InvokeKind::PropertyGet)
            return nullptr;
        return dispid == 118 ? "Count" : dispid == 170 ? "Item" : nullptr;
    }
    AutomationValue Call(int dispid, const Args& args) override {
        // The count is the number of sheets still in the book, so it drops after a Delete.
        if (dispid == 118)
            return static_cast<int32_t>(book_->sheets.size());
        ExpectCount(args, 1);
        const int index = IntArg(args, 0);
        // Item is 1-based. With three sheets, index 3 gives the last sheet, and 0 or 4 gives
        // "Subscript out of range.".
        if (index < 1 || static_cast<size_t>(index) > book_->sheets.size())
            throw AutomationException("Subscript out of range.");
        return std::make_shared<WorksheetObject>(book_, book_->sheets[static_cast<size_t>(index) - 1]);
    }

private:
    std::shared_ptr<BookModel> book_;
};

class WorkbookObject : public ServerObject {
public:
    WorkbookObject() : ServerObject("Workbook"), book_(std::make_shared<BookModel>()) {
        // A new workbook starts with three sheets, as users know it.
        for (const char16_t* name : {u"Sheet1", u"Sheet2", u"Sheet3"}) {
            book_->sheets.push_back(std::make_shared<SheetModel>());
            book_->sheets.back()->name = name;
        }
    }

protected:
    const char* MemberName(int dispid, InvokeKind kind) const override {
        if (dispid == 494 && kind == InvokeKind::PropertyGet)
            return "Worksheets";
        if (dispid == 1925 && kind == InvokeKind::Method)
            return "SaveAs";
        if (dispid == 286 && kind == InvokeKind::PropertyPut)
            return "Colors";
        return nullptr;
    }
    AutomationValue Call(int dispid, const Args& args) override {
        switch (dispid) {
            case 494: return std::make_shared<SheetsObject>(book_);
            case 286: {
                ExpectCount(args, 2);
                const int index = IntArg(args, 0);
                // Palette entries are numbered 1 to 56 and stored at 0 to 55. The second argument
                // is the colour, masked to 24 bits.
                if (index < 1 || index > 56)
                    throw AutomationException("The palette has 56 entries.");
                book_->palette[static_cast<size_t>(index) - 1] =
                    static_cast<uint32_t>(IntArg(args, 1)) & 0xFFFFFF;
                return {};
            }
            case 1925: return SaveAs(args);
        }
        return {};
    }

private:
    AutomationValue SaveAs(const Args& args) {
        // SaveAs requires all twelve arguments but reads only the file name.
        ExpectCount(args, 12);
        const std::string path = WideToUtf8(Arg<std::u16string>(args, 0));
        if (path.empty())
            throw AutomationException("The file name is empty.");
        // The old file is replaced only by a complete new one.
        ExportScratchFile file(path);
        if (!file.IsOpen())
            throw AutomationException("Cannot access the folder of \"" + path + "\".");
        SaveBookAsXlsx(*book_, file.TempPath());
        // The message adds a reason derived from the path and the scratch file's error code.
        if (!file.Commit())
            throw AutomationException("The workbook could not be saved as \"" + path +
                                      "\": " + WideToUtf8(FileFailureReason(Utf8ToWide(path), file.Error())));
        return {};
    }

    std::shared_ptr<BookModel> book_;
};

class WorkbooksObject : public ServerObject {
public:
    WorkbooksObject() : ServerObject("Workbooks") {}

protected:
    const char* MemberName(int dispid, InvokeKind kind) const override {
        return dispid == 181 && kind == InvokeKind::Method ? "Add" : nullptr;
    }
    // The single argument is required but ignored. Each call gives a new workbook with its own
    // BookModel and three sheets.
    AutomationValue Call(int, const Args& args) override {
        ExpectCount(args, 1);
        return std::make_shared<WorkbookObject>();
    }
};

class ApplicationObject : public ServerObject {
public:
    ApplicationObject() : ServerObject("Application") {}

protected:
    const char* MemberName(int dispid, InvokeKind kind) const override {
        if (dispid == 392 && kind == InvokeKind::PropertyGet)
            return "Version";
        if (dispid == 302 && kind == InvokeKind::Method)
            return "Quit";
        if (dispid == 572 && kind == InvokeKind::PropertyGet)
            return "Workbooks";
        return nullptr;
    }
    // Quit reaches the final return and does nothing. Version gives the constant
    // kExcelApplicationVersion.
    AutomationValue Call(int dispid, const Args&) override {
        if (dispid == 392)
            return std::u16string(kExcelApplicationVersion);
        if (dispid == 572)
            return std::make_shared<WorkbooksObject>();
        return {};
    }
};

}  // namespace

// Returns the previous log so a caller can put it back. Passing null turns logging off.
AutomationCallLog* InstallAutomationCallLog(AutomationCallLog* log) {
    return std::exchange(g_callLog, log);
}

// The source is consulted only at Paste time, so it can be swapped between calls.
ClipboardImageSource* InstallClipboardImageSource(ClipboardImageSource* source) {
    return std::exchange(g_clipboard, source);
}

ClipboardImageSource* InstalledClipboardImageSource() {
    return g_clipboard;
}

// Each call gives a fresh object tree; separate applications share only the installed log and
// clipboard source.
std::shared_ptr<DispatchObject> CreateExcelApplication() {
    return std::make_shared<ApplicationObject>();
}

}  // namespace km

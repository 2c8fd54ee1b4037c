#pragma once
// What a grid reads of the document that owns it when it builds and fills
// its rows. Each grid asks its own document, so a grid stays right when
// another document's window is the active one.

namespace km {

class GridDocumentSettings {
public:
    virtual ~GridDocumentSettings() = default;
    // Only the last passed work day is shown in the day columns.
    virtual bool IsLastDayOnlyMode() const = 0;
};

// Settings held by value, for hosts that have no document behind them.
class FixedGridSettings final : public GridDocumentSettings {
public:
    explicit FixedGridSettings(bool lastDayOnly = false) : lastDayOnly_(lastDayOnly) {}
    bool IsLastDayOnlyMode() const override { return lastDayOnly_; }
    void SetLastDayOnlyMode(bool on) { lastDayOnly_ = on; }

private:
    bool lastDayOnly_;
};

}  // namespace km

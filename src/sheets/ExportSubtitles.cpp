/*
 * Builds translated subtitle texts for exports from the document's filter fields and the work-type
 * list, joining the parts with a semicolon.
 */
#include "sheets/ExportSubtitles.h"

#include "core/TextEncoding.h"
#include "core/Translator.h"
#include "model/WorkTypeList.h"
#include "shell/document/ShellDocument.h"

namespace km {

namespace {

std::u16string Common(const char* text) {
    return Translator::Translate("Common", text);
}

void AppendPart(std::u16string& subtitle, const std::u16string& part) {
    // The separator goes in only after a first part, so a subtitle never starts with it.
    if (!subtitle.empty())
        subtitle += u"; ";
    subtitle += part;
}

}  // namespace

std::u16string FilterSubtitle(const ShellDocument& document, const WorkTypeList& workTypes) {
    std::u16string subtitle;
    // A filter of -1 means every work type and adds no part.
    if (document.workTypeFilter != -1) {
        WorkType type;
        workTypes.GetById(document.workTypeFilter, type);
        subtitle = Common("Work Type: ") + Utf8ToWide(type.name);
    }
    // A status filter of 2 reads Done and any other nonzero value reads To Do; with no work type,
    // status 2 and last day only, the English text is "Work Status: Done; Last Day only".
    if (document.workStatusFilter != 0)
        AppendPart(subtitle,
                   Common("Work Status: ") + Common(document.workStatusFilter == 2 ? "Done" : "To Do"));
    if (document.lastDayOnly)
        AppendPart(subtitle, Common("Last Day only"));
    return subtitle;
}

std::u16string ChartWorkTypeName(int32_t workTypeId, const WorkTypeList& workTypes) {
    if (workTypeId == -1)
        return u"----ALL----";
    WorkType type;
    workTypes.GetById(workTypeId, type);
    return Utf8ToWide(type.name);
}

}  // namespace km

#pragma once
// The story description between the rich-text control and its stored RTF.

#include "core/RtfText.h"

class QTextDocument;

namespace km {

// Replaces the control's content with the document's paragraphs and runs.
void LoadRtfDocument(QTextDocument& target, const RtfDocument& source);
// The control's paragraphs with their bold, italic and underlined runs.
RtfDocument SaveRtfDocument(const QTextDocument& source);

}  // namespace km

/*
 * Turns a BinaryFormatLoss into a translated Yes/No warning and shows it. The opening sentence and
 * the closing remedy are chosen by whether a file path was given or the document is on the server.
 * Between them, each kind of loss with a nonzero count adds one bullet line. Names builds the
 * sample-name lists that those bullets carry, and AcceptBinaryFormLoss shows the text and reports
 * whether Yes was chosen.
 */
#include "shell/document/BinaryFormLoss.h"

#include <vector>

#include "core/FormattedMessage.h"
#include "core/TextEncoding.h"
#include "core/Translator.h"
#include "platform/UserPrompt.h"

namespace km {

namespace {

// Every text in this file is looked up under this one translation context.
constexpr const char* kContext = "MessageBox";
// A longer text (a description) is named by its start.
constexpr size_t kTextShown = 30;

// "Dokumentation, Überprüfung", with "…" when there are more than shown.
std::u16string Names(const NamedCount& named, bool quoted) {
    // Example: names {"a\nb", "c"} with count 5, unquoted, give "a b, c, …" because line breaks
    // and tabs become spaces and the ellipsis marks the counted items that carry no name. Quoted,
    // a 40-unit text shows as its first 30 UTF-16 units plus "…" inside quotes.
    std::u16string out;
    for (const std::string& name : named.names) {
        if (!out.empty())
            out += u", ";
        std::u16string shown = Utf8ToWide(name);
        for (char16_t& c : shown)
            if (c == u'\n' || c == u'\r' || c == u'\t')
                c = u' ';
        if (quoted && shown.size() > kTextShown)
            shown = shown.substr(0, kTextShown) + u"…";
        out += quoted ? u"\"" + shown + u"\"" : shown;
    }
    // When the count does not exceed the number of names, every item was named and no ellipsis is
    // added.
    if (named.count > named.names.size())
        out += u", …";
    return out;
}

std::vector<MessageArg> CountAndNames(const NamedCount& named) {
    // Fills %1% with the count and %2% with the unquoted names.
    return {static_cast<long long>(named.count), Names(named, false)};
}

}  // namespace

std::u16string BinaryFormLossQuestion(const std::u16string& file, const BinaryFormatLoss& loss) {
    // A server document has no file: its code page is the older form's, and
    // its remedy the conversion it was offered just before.
    const bool server = file.empty();
    std::u16string text =
        server ? Translator::Translate(kContext,
                                       "The project is stored on the server in the older binary form, which "
                                       "cannot hold all of it. Saving it in that form loses:")
               : FormatTranslatedMessage(
                     kContext,
                     "The file '%1%' is in the old binary form (.qvl), which cannot hold all "
                     "of this project. Saving it there loses:",
                     file);
    // Only kinds with something lost add a line, so an empty loss yields just the opening and the
    // closing question.
    if (loss.workTypes.count)
        text += u"\n- " +
                FormatTranslatedMessageArgs(kContext, "work types: %1% (%2%)", CountAndNames(loss.workTypes));
    if (loss.tasks.count)
        text += u"\n- " + FormatTranslatedMessageArgs(
                              kContext, "the work type of tasks, which become Coding: %1% (%2%)",
                              CountAndNames(loss.tasks));
    if (loss.resources.count)
        text += u"\n- " + FormatTranslatedMessageArgs(
                              kContext, "the work type of resources, which become Coding: %1% (%2%)",
                              CountAndNames(loss.resources));
    // This line is chosen by the character count rather than by texts.count. It carries three
    // arguments: the characters, the number of texts they occur in, and those texts' quoted,
    // shortened starts.
    if (loss.characters)
        text += u"\n- " + FormatTranslatedMessageArgs(
                              kContext,
                              server ? "characters that the older form's code page lacks, written as '?': "
                                       "%1%, in texts: %2% (%3%)"
                                     : "characters that the file's code page lacks, written as '?': %1%, "
                                       "in texts: %2% (%3%)",
                              {static_cast<long long>(loss.characters),
                               static_cast<long long>(loss.texts.count), Names(loss.texts, true)});
    if (loss.emails.count)
        text += u"\n- " + FormatTranslatedMessageArgs(kContext, "e-mail addresses: %1% (%2%)",
                                                      CountAndNames(loss.emails));
    // A blank line separates the list from the question, whose remedy follows the same
    // server-or-file choice as the opening.
    text +=
        u"\n\n" + Translator::Translate(
                      kContext, server ? "Save all the same? The window then shows the project as it is "
                                         "saved.\nConverting the project to Kestrelmonde 2.0 format keeps "
                                         "everything: answer No, save again and answer Yes to the "
                                         "conversion."
                                       : "Save all the same? The window then shows the project as it is "
                                         "saved.\nCompressed XML (*.kstz) and Uncompressed XML (*.kstt) "
                                         "keep everything.");
    return text;
}

bool AcceptBinaryFormLoss(const std::u16string& file, const BinaryFormatLoss& loss) {
    // Any answer other than Yes gives false.
    return ShowMessage(BinaryFormLossQuestion(file, loss), PromptButtons::YesNo, PromptIcon::Warning) ==
           PromptAnswer::Yes;
}

}  // namespace km

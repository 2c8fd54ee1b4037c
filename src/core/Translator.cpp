#include "core/Translator.h"

#include <libxml/tree.h>

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "core/TextEncoding.h"
#include "core/TranslationBounds.h"
#include "core/XmlFile.h"
#include "platform/Paths.h"

namespace km {
namespace {

std::unique_ptr<Translator> g_instance;
std::mutex g_dirMutex;
std::string g_languageDir;

bool IsBlank(char16_t c) {
    return c == u' ' || c == u'\t' || c == u'\n' || c == u'\v' || c == u'\f' || c == u'\r';
}

// Every run of white space that holds line feeds becomes those line feeds
// alone, so that an indented continuation line in a language file matches
// the English text with a plain line break. Other blanks stay as they are.
// A blank line stays a blank line: folded into one line feed, an English
// text with an empty line between its paragraphs could never be found.
std::u16string NormaliseLineBreaks(const std::u16string& text) {
    std::u16string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        if (!IsBlank(text[i])) {
            out += text[i++];
            continue;
        }
        size_t end = i;
        size_t lineFeeds = 0;
        for (; end < text.size() && IsBlank(text[end]); ++end)
            lineFeeds += text[end] == u'\n' ? 1 : 0;
        if (lineFeeds > 0)
            out.append(lineFeeds, u'\n');
        else
            out.append(text, i, end - i);
        i = end;
    }
    return out;
}

// The content of the element's first text node; CDATA is not taken.
std::u16string FirstText(xmlNodePtr element) {
    if (!element)
        return {};
    for (xmlNodePtr child = element->children; child; child = child->next) {
        if (child->type != XML_TEXT_NODE)
            continue;
        const char* content = reinterpret_cast<const char*>(child->content);
        return content ? Utf8ToWide(content) : std::u16string();
    }
    return {};
}

// A language name becomes a file name: anything that could leave the
// language folder is refused.
bool IsSafeLanguageName(const std::string& language) {
    return !language.empty() && language.find_first_of(std::string("/\\\0", 3)) == std::string::npos &&
           language.find("..") == std::string::npos;
}

bool HasXmlExtension(const std::string& name) {
    if (name.size() < 4)
        return false;
    std::string ext = name.substr(name.size() - 4);
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return char(std::tolower(c)); });
    return ext == ".xml";
}

}  // namespace

bool Translator::Init(const std::string& language) {
    if (!g_instance)
        g_instance = std::make_unique<Translator>();
    return g_instance->Load(language);
}

std::string Translator::CurrentLanguage() {
    return g_instance ? g_instance->language_ : std::string();
}

Translator* Translator::Instance() {
    return g_instance.get();
}

std::u16string Translator::Translate(const char* context, const char* text) {
    std::u16string wideText = Utf8ToWide(text ? text : "");
    if (!g_instance)
        return wideText;
    return Lookup(wideText, Utf8ToWide(context ? context : ""));
}

std::u16string Translator::Translate(const std::string& context, const std::string& text) {
    return Translate(context.c_str(), text.c_str());
}

std::u16string Translator::Lookup(const std::u16string& text, const std::u16string& context) {
    if (!g_instance)
        return text;
    std::u16string translated = g_instance->Find(context, text);
    return translated.empty() ? text : translated;
}

std::u16string Translator::Find(const std::u16string& context, const std::u16string& text) const {
    auto c = table_.find(context);
    if (c == table_.end())
        return {};
    auto t = c->second.find(text);
    return t == c->second.end() ? std::u16string() : t->second;
}

bool Translator::Load(const std::string& language) {
    if (language == "English") {
        language_ = language;
        return true;
    }
    if (!IsSafeLanguageName(language))
        return false;
    std::string path = LanguageDirectory() + "/" + language + ".xml";
    // A language file is some hundred kilobytes; a much larger one is no
    // language file and would only hold the start-up (or a message box).
    // The bound holds for the text a compressed file inflates to as well,
    // and that text is XML, not a further compressed file.
    std::error_code error;
    const uintmax_t size = std::filesystem::file_size(path, error);
    if (error || size > kMaxLanguageFileBytes)
        return false;
    std::string text;
    if (!ReadXmlFileText(path, nullptr, text, kMaxLanguageFileBytes) ||
        (text.size() >= 2 && text[0] == '\x1F' && text[1] == '\x8B'))
        return false;
    xmlDocPtr doc = ParseXmlBytes(text, path);
    std::string().swap(text);
    if (!doc)
        return false;
    xmlNodePtr messages = SelectSingleNode(doc, "/kestrelmonde/messages");
    if (!messages || messages->type != XML_ELEMENT_NODE) {
        FreeXmlDoc(doc);
        return false;
    }
    for (xmlNodePtr entry = messages->children; entry; entry = entry->next) {
        std::u16string context = Utf8ToWide(GetXmlStringAttribute(entry, "context"));
        std::u16string original = NormaliseLineBreaks(FirstText(FindChildElement(entry, "original")));
        std::u16string translated = NormaliseLineBreaks(FirstText(FindChildElement(entry, "translated")));
        // The English text stands where its translation asks for more than
        // a message can show.
        if (translated.size() > kMaxTranslationChars || AsksForTooWideFields(translated))
            continue;
        table_[context][original] = translated;
    }
    FreeXmlDoc(doc);
    language_ = language;
    return true;
}

void Translator::SetLanguageDirectory(const std::string& dir) {
    std::lock_guard lock(g_dirMutex);
    g_languageDir = dir;
}

std::string Translator::LanguageDirectory() {
    {
        std::lock_guard lock(g_dirMutex);
        if (!g_languageDir.empty())
            return g_languageDir;
    }
    // Beside the program while it runs from its build folder, else the
    // installed data folder.
    std::error_code ec;
    std::string besideProgram = GetExeDirectory() + "/Language";
    if (std::filesystem::is_directory(besideProgram, ec))
        return besideProgram;
    return InstalledDataDirectory() + "/Language";
}

void Translator::ResetForTests() {
    g_instance.reset();
}

std::string GetExeDirectory() {
    return ExecutableDirectory();
}

void ListLanguages(std::vector<std::string>& out) {
    out.clear();
    std::error_code ec;
    for (std::filesystem::directory_iterator it(Translator::LanguageDirectory(), ec), end; !ec && it != end;
         it.increment(ec)) {
        std::string name = it->path().filename().string();
        if (!HasXmlExtension(name) || !it->is_regular_file(ec))
            continue;
        std::string language = name.substr(0, name.rfind('.'));
        if (IsSafeLanguageName(language))
            out.push_back(language);
    }
    std::sort(out.begin(), out.end());
}

}  // namespace km

#pragma once
// The application's single translation table, loaded once from the language
// file that the options name.

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace km {

class Translator {
public:
    static bool Init(const std::string& language);
    static Translator* Instance();
    // Window string for (context, English text), both UTF-8.
    static std::u16string Translate(const char* context, const char* text);
    static std::u16string Translate(const std::string& context, const std::string& text);
    // Safe before Init: then the text itself.
    static std::u16string Lookup(const std::u16string& text, const std::u16string& context);
    // The language loaded last, as its file is named ("German"); empty
    // before a language was loaded.
    static std::string CurrentLanguage();

    bool Load(const std::string& language);
    std::u16string Find(const std::u16string& context, const std::u16string& text) const;

    // Tests and the start-up may point the language folder elsewhere.
    static void SetLanguageDirectory(const std::string& dir);
    static std::string LanguageDirectory();
    // Forget the instance (tests only).
    static void ResetForTests();

private:
    std::map<std::u16string, std::map<std::u16string, std::u16string>> table_;
    std::string language_;
};

// Program folder (UTF-8) and the languages found in its Language folder.
std::string GetExeDirectory();
void ListLanguages(std::vector<std::string>& out);

}  // namespace km

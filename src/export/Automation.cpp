/*
 * Routes late-bound calls to DispatchObject::Invoke and creates automation servers by programmatic
 * identifier. The typed helpers only choose the InvokeKind and, for object results, check the
 * variant's alternative. Creation goes through one replaceable factory, whose default knows only
 * the in-process Excel emulation.
 */
#include "export/Automation.h"

#include "core/TextEncoding.h"
#include "export/ExcelApplication.h"
#include "export/ExportText.h"

namespace km {

namespace {

AutomationServerFactory& Factory() {
    // A function-local static built on first use. The default answers only the exact identifier
    // "Excel.Application" and gives null for any other, including other letter cases.
    static AutomationServerFactory factory = [](std::string_view progId) -> std::shared_ptr<DispatchObject> {
        if (progId == "Excel.Application")
            return CreateExcelApplication();
        return nullptr;
    };
    return factory;
}

}  // namespace

AutomationValue InvokeMethod(DispatchObject& object, int dispid, std::vector<AutomationValue> args) {
    return object.Invoke(dispid, InvokeKind::Method, args);
}

AutomationValue GetProperty(DispatchObject& object, int dispid, std::vector<AutomationValue> args) {
    return object.Invoke(dispid, InvokeKind::PropertyGet, args);
}

std::shared_ptr<DispatchObject> GetObjectProperty(DispatchObject& object, int dispid,
                                                  std::vector<AutomationValue> args) {
    // Throws both when the result holds something other than an object and when it holds an empty
    // object pointer, so callers can dereference the return without checking.
    AutomationValue result = object.Invoke(dispid, InvokeKind::PropertyGet, args);
    auto* found = std::get_if<std::shared_ptr<DispatchObject>>(&result);
    if (!found || !*found)
        throw AutomationException("Type mismatch: the call did not return an object.");
    return *found;
}

void SetProperty(DispatchObject& object, int dispid, std::vector<AutomationValue> args) {
    object.Invoke(dispid, InvokeKind::PropertyPut, args);
}

// Examples: an int16_t 5 gives "short 5", an empty value gives "empty", and u"Ab" gives "Ab" in
// double quotes, converted to UTF-8.
std::string DescribeAutomationValue(const AutomationValue& value) {
    struct Describe {
        std::string operator()(std::monostate) const { return "empty"; }
        std::string operator()(MissingArgument) const { return "missing"; }
        std::string operator()(int16_t v) const { return "short " + std::to_string(v); }
        std::string operator()(int32_t v) const { return "long " + std::to_string(v); }
        std::string operator()(double v) const { return "double " + ShortestNumberText(v); }
        std::string operator()(const std::u16string& v) const {
            // Appended piece by piece: a literal put in front of a temporary
            // gives g++ -O3 a false -Wrestrict.
            std::string quoted = "\"";
            quoted += WideToUtf8(v);
            quoted += '"';
            return quoted;
        }
        std::string operator()(const std::shared_ptr<DispatchObject>&) const { return "object"; }
    };
    return std::visit(Describe{}, value);
}

std::shared_ptr<DispatchObject> CreateDispatch(std::string_view progId) {
    return Factory()(progId);
}

AutomationServerFactory SetAutomationServerFactory(AutomationServerFactory factory) {
    // The current factory is moved out before being overwritten, so the caller gets back exactly
    // the one to reinstall later, as a test restoring the default would.
    AutomationServerFactory previous = std::move(Factory());
    Factory() = std::move(factory);
    return previous;
}

}  // namespace km

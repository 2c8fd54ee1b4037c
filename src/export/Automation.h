#pragma once
// A small stand-in for late-bound automation: objects answer calls by
// dispatch identifier with loosely typed arguments, and a failed call
// raises an AutomationException carrying the server's message.

#include <cstdint>
#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace km {

class DispatchObject;

// Stands for an optional argument that the caller leaves out.
struct MissingArgument {
    bool operator==(const MissingArgument&) const = default;
};

using AutomationValue = std::variant<std::monostate, MissingArgument, int16_t, int32_t, double,
                                     std::u16string, std::shared_ptr<DispatchObject>>;

enum class InvokeKind { Method, PropertyGet, PropertyPut };

class AutomationException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class DispatchObject {
public:
    virtual ~DispatchObject() = default;
    virtual AutomationValue Invoke(int dispid, InvokeKind kind, const std::vector<AutomationValue>& args) = 0;
};

// The caller's side: typed helpers that raise an AutomationException when
// a result has the wrong type.
AutomationValue InvokeMethod(DispatchObject& object, int dispid, std::vector<AutomationValue> args = {});
std::shared_ptr<DispatchObject> GetObjectProperty(DispatchObject& object, int dispid,
                                                  std::vector<AutomationValue> args = {});
AutomationValue GetProperty(DispatchObject& object, int dispid, std::vector<AutomationValue> args = {});
void SetProperty(DispatchObject& object, int dispid, std::vector<AutomationValue> args);

// The text of a value as the call log writes it.
std::string DescribeAutomationValue(const AutomationValue& value);

// Creates the automation server registered under a programmatic
// identifier; null when none is. Tests replace the factory.
using AutomationServerFactory = std::function<std::shared_ptr<DispatchObject>(std::string_view progId)>;
std::shared_ptr<DispatchObject> CreateDispatch(std::string_view progId);
AutomationServerFactory SetAutomationServerFactory(AutomationServerFactory factory);

}  // namespace km

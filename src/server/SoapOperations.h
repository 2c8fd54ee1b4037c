#pragma once
// The project web service as the client sees it: its namespace, and for
// every operation the parameters in wire order with their types and
// directions. The envelope writer and the reply reader work from these
// tables alone.

#include <span>
#include <string>
#include <string_view>

namespace km {

// The namespace that the project server publishes; the default namespace of
// every request and reply element and the prefix of every SOAPAction.
inline constexpr std::string_view kServiceNamespaceUri = "http://kestrelmonde.org/KWS/";

inline constexpr std::string_view kSoapEnvelopeNamespace = "http://schemas.xmlsoap.org/soap/envelope/";
inline constexpr std::string_view kXsiNamespace = "http://www.w3.org/2001/XMLSchema-instance";
inline constexpr std::string_view kXsdNamespace = "http://www.w3.org/2001/XMLSchema";
inline constexpr std::string_view kSoapEncodingNamespace = "http://schemas.xmlsoap.org/soap/encoding/";

enum class SoapType { String, Int, Long, Boolean, Base64Binary, ProjectHeaderArray };
enum class SoapDirection { In, Out, InOut };

struct SoapParameter {
    std::string_view name;
    SoapType type;
    SoapDirection direction;

    bool IsSent() const { return direction != SoapDirection::Out; }
    bool IsReceived() const { return direction != SoapDirection::In; }
    // Texts, blobs and arrays may be nil; numbers and booleans may not.
    bool IsNillable() const {
        return type == SoapType::String || type == SoapType::Base64Binary ||
               type == SoapType::ProjectHeaderArray;
    }
};

struct SoapOperation {
    std::string_view name;
    std::span<const SoapParameter> parameters;

    std::string ResponseName() const { return std::string(name) + "Response"; }
    // "SOAPAction: \"<namespace><operation>\"" followed by CR LF.
    std::u16string SoapActionLine() const;
    // Index into parameters, or -1.
    int FindParameter(std::string_view parameterName) const;
};

// In the order of the service's operation table.
enum class SoapOperationId {
    GetProjectRowVersion,
    RemoveProject,
    SaveProjectV2,
    SaveProject,
    RegisterNewUserV2,
    RenameProject,
    GetProjectList,
    ChangeUserPassword,
    GetProject,
    CheckConfiguration,
    RegisterNewUser,
    IsUserRegistered,
    GetProjectV2,
};

const SoapOperation& GetSoapOperation(SoapOperationId id);

}  // namespace km

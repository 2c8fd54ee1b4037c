/*
 * Holds one constant parameter table for each service operation and a map from SoapOperationId to
 * the operation's name and table. Each table lists the parameters in wire order with name, type
 * and direction: In and InOut are sent, Out and InOut are read back. GetSoapOperation indexes the
 * map directly with the enum's value, so the map's order has to follow the enum's. SoapActionLine
 * and FindParameter work on a single entry.
 */
#include "server/SoapOperations.h"

namespace km {
namespace {

using T = SoapType;
constexpr auto In = SoapDirection::In;
constexpr auto Out = SoapDirection::Out;
constexpr auto InOut = SoapDirection::InOut;

// The row-version query sends no login or password, only the project's ID.
constexpr SoapParameter kGetProjectRowVersion[] = {
    {"projectID", T::String, In},
    {"GetProjectRowVersionResult", T::Long, Out},
    {"lastModifiedBy", T::String, Out},
};
constexpr SoapParameter kRemoveProject[] = {
    {"login", T::String, In},
    {"password", T::String, In},
    {"projectID", T::String, In},
    {"error", T::Int, InOut},
};
// SaveProjectV2 and SaveProject share their layout and differ only in the operation and result
// names.
constexpr SoapParameter kSaveProjectV2[] = {
    {"login", T::String, In},          {"password", T::String, In}, {"project", T::Base64Binary, In},
    {"newRowVersion", T::Long, InOut}, {"error", T::Int, InOut},    {"SaveProjectV2Result", T::String, Out},
};
constexpr SoapParameter kSaveProject[] = {
    {"login", T::String, In},          {"password", T::String, In}, {"project", T::Base64Binary, In},
    {"newRowVersion", T::Long, InOut}, {"error", T::Int, InOut},    {"SaveProjectResult", T::String, Out},
};
constexpr SoapParameter kRegisterNewUserV2[] = {
    {"login", T::String, In},
    {"name", T::String, In},
    {"email", T::String, In},
    {"error", T::Int, InOut},
};
constexpr SoapParameter kRenameProject[] = {
    {"login", T::String, In},    {"password", T::String, In}, {"projectID", T::String, In},
    {"newTitle", T::String, In}, {"error", T::Int, InOut},
};
constexpr SoapParameter kGetProjectList[] = {
    {"login", T::String, In},
    {"password", T::String, In},
    {"error", T::Int, InOut},
    {"GetProjectListResult", T::ProjectHeaderArray, Out},
};
constexpr SoapParameter kChangeUserPassword[] = {
    {"login", T::String, In},
    {"password", T::String, In},
    {"newPassword", T::String, In},
    {"error", T::Int, InOut},
};
constexpr SoapParameter kGetProject[] = {
    {"login", T::String, In},
    {"password", T::String, In},
    {"projectID", T::String, In},
    {"error", T::Int, InOut},
    {"GetProjectResult", T::Base64Binary, Out},
};
constexpr SoapParameter kCheckConfiguration[] = {
    {"CheckConfigurationResult", T::Boolean, Out},
};
constexpr SoapParameter kRegisterNewUser[] = {
    {"login", T::String, In},
    {"password", T::String, In},
    {"error", T::Int, InOut},
};
constexpr SoapParameter kIsUserRegistered[] = {
    {"login", T::String, In},
    {"password", T::String, In},
    {"userLogin", T::String, In},
    {"error", T::Int, InOut},
    {"IsUserRegisteredResult", T::Boolean, Out},
};
// The v2 flag is InOut: it is sent with the request and read back with the reply.
constexpr SoapParameter kGetProjectV2[] = {
    {"login", T::String, In}, {"password", T::String, In}, {"projectID", T::String, In},
    {"error", T::Int, InOut}, {"v2", T::Boolean, InOut},   {"GetProjectV2Result", T::Base64Binary, Out},
};

// The entries follow SoapOperationId in order, because the enum value is used as the index without
// a check.
const SoapOperation kFunctionMap[] = {
    {"GetProjectRowVersion", kGetProjectRowVersion},
    {"RemoveProject", kRemoveProject},
    {"SaveProjectV2", kSaveProjectV2},
    {"SaveProject", kSaveProject},
    {"RegisterNewUserV2", kRegisterNewUserV2},
    {"RenameProject", kRenameProject},
    {"GetProjectList", kGetProjectList},
    {"ChangeUserPassword", kChangeUserPassword},
    {"GetProject", kGetProject},
    {"CheckConfiguration", kCheckConfiguration},
    {"RegisterNewUser", kRegisterNewUser},
    {"IsUserRegistered", kIsUserRegistered},
    {"GetProjectV2", kGetProjectV2},
};

}  // namespace

std::u16string SoapOperation::SoapActionLine() const {
    std::u16string line = u"SOAPAction: \"";
    // Each char is widened one to one, which keeps the text only for ASCII characters; the
    // namespace and every operation name here are ASCII.
    for (char c : kServiceNamespaceUri)
        line.push_back(static_cast<char16_t>(c));
    for (char c : name)
        line.push_back(static_cast<char16_t>(c));
    line += u"\"\r\n";
    return line;
}

// A linear, case-sensitive search that returns the first parameter of that name.
int SoapOperation::FindParameter(std::string_view parameterName) const {
    for (size_t i = 0; i < parameters.size(); ++i) {
        if (parameters[i].name == parameterName)
            return static_cast<int>(i);
    }
    return -1;
}

const SoapOperation& GetSoapOperation(SoapOperationId id) {
    return kFunctionMap[static_cast<size_t>(id)];
}

}  // namespace km

/*
 * CKestrelmondeWSClassT puts typed operation methods on top of a transport base TClient. Each
 * public method checks its out-pointers and packs its inputs into a SoapInValue array in the
 * operation's parameter order. It then calls Invoke, which looks up the operation table, writes
 * the envelope, sends it and parses the reply into a SoapReply. The reply's slots are indexed by
 * parameter position, counting the out-only parameters too. Out-values are taken by index: Get for
 * slots the reader always fills, and GetIf or GetText for slots that may be nil or absent.
 */
#pragma once
// The client proxy of the project web service: one method per operation that
// the application calls. A method writes the request envelope from the
// operation's parameter table into its transport, sends it and reads the
// reply back into the caller's variables. Built on the stack for one call.

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "server/HResult.h"
#include "server/ProjectHeader.h"
#include "server/SoapEnvelopeWriter.h"
#include "server/SoapOperations.h"
#include "server/SoapReplyReader.h"

namespace km::KestrelmondeWSClass {

// An in-text that may be null (sent as xsi:nil).
using SoapText = std::optional<std::u16string_view>;
// An in-blob that may be null.
using SoapBlob = std::optional<std::span<const uint8_t>>;
// An out-text: empty when the reply held nil or left the value out.
using SoapTextOut = std::optional<std::u16string>;
using SoapBlobOut = std::optional<std::vector<uint8_t>>;

// TClient must provide CleanupClient, RequestStream, SendRequest and ResponseStream, since Invoke
// calls these through this.
template <class TClient>
class CKestrelmondeWSClassT : public TClient {
public:
    // Parameter positions are projectID 0, revision 1 and lastModifiedBy 2, so the reply is read
    // at slots 1 and 2 even though only one value is sent.
    HRESULT GetProjectRowVersion(SoapText projectID, int64_t* revision, SoapTextOut* lastModifiedBy) {
        if (!revision || !lastModifiedBy)
            return E_POINTER;
        SoapReply reply;
        const SoapInValue in[] = {Text(projectID)};
        HRESULT hr = Invoke(SoapOperationId::GetProjectRowVersion, in, reply);
        if (Failed(hr))
            return hr;
        *revision = Get<int64_t>(reply, 1);
        *lastModifiedBy = GetText(reply, 2);
        return S_OK;
    }

    HRESULT RemoveProject(SoapText login, SoapText password, SoapText projectID, int32_t* error) {
        if (!error)
            return E_POINTER;
        SoapReply reply;
        // The caller's *error goes out as the in-half of an in/out parameter; its position 3 is
        // also the reply slot that is read back.
        const SoapInValue in[] = {Text(login), Text(password), Text(projectID), *error};
        HRESULT hr = Invoke(SoapOperationId::RemoveProject, in, reply);
        if (Failed(hr))
            return hr;
        *error = Get<int32_t>(reply, 3);
        return S_OK;
    }

    // Differs from SaveProject only in the operation id; Save does all the work for both.
    HRESULT SaveProjectV2(SoapText login, SoapText password, int64_t* newRowVersion, int32_t* error,
                          SoapTextOut* result, SoapBlob project) {
        return Save(SoapOperationId::SaveProjectV2, login, password, newRowVersion, error, result, project);
    }

    HRESULT SaveProject(SoapText login, SoapText password, int64_t* newRowVersion, int32_t* error,
                        SoapTextOut* result, SoapBlob project) {
        return Save(SoapOperationId::SaveProject, login, password, newRowVersion, error, result, project);
    }

    HRESULT RegisterNewUserV2(SoapText login, SoapText name, SoapText email, int32_t* error) {
        if (!error)
            return E_POINTER;
        SoapReply reply;
        const SoapInValue in[] = {Text(login), Text(name), Text(email), *error};
        HRESULT hr = Invoke(SoapOperationId::RegisterNewUserV2, in, reply);
        if (Failed(hr))
            return hr;
        *error = Get<int32_t>(reply, 3);
        return S_OK;
    }

    HRESULT RenameProject(SoapText login, SoapText password, SoapText projectID, SoapText newTitle,
                          int32_t* error) {
        if (!error)
            return E_POINTER;
        SoapReply reply;
        const SoapInValue in[] = {Text(login), Text(password), Text(projectID), Text(newTitle), *error};
        HRESULT hr = Invoke(SoapOperationId::RenameProject, in, reply);
        if (Failed(hr))
            return hr;
        *error = Get<int32_t>(reply, 4);
        return S_OK;
    }

    HRESULT GetProjectList(SoapText login, SoapText password, int32_t* error,
                           std::vector<ProjectHeader>* headers) {
        if (!error || !headers)
            return E_POINTER;
        SoapReply reply;
        const SoapInValue in[] = {Text(login), Text(password), *error};
        HRESULT hr = Invoke(SoapOperationId::GetProjectList, in, reply);
        if (Failed(hr))
            return hr;
        *error = Get<int32_t>(reply, 2);
        // Cleared first, so a reply without the list leaves an empty vector rather than the
        // caller's earlier entries.
        headers->clear();
        if (auto* list = GetIf<std::vector<ProjectHeader>>(reply, 3))
            *headers = std::move(*list);
        return S_OK;
    }

    HRESULT ChangeUserPassword(SoapText login, SoapText password, SoapText newPassword, int32_t* error) {
        if (!error)
            return E_POINTER;
        SoapReply reply;
        const SoapInValue in[] = {Text(login), Text(password), Text(newPassword), *error};
        HRESULT hr = Invoke(SoapOperationId::ChangeUserPassword, in, reply);
        if (Failed(hr))
            return hr;
        *error = Get<int32_t>(reply, 3);
        return S_OK;
    }

    HRESULT IsUserRegistered(SoapText login, SoapText password, SoapText userLogin, int32_t* error,
                             bool* registered) {
        if (!error || !registered)
            return E_POINTER;
        SoapReply reply;
        const SoapInValue in[] = {Text(login), Text(password), Text(userLogin), *error};
        HRESULT hr = Invoke(SoapOperationId::IsUserRegistered, in, reply);
        if (Failed(hr))
            return hr;
        *error = Get<int32_t>(reply, 3);
        *registered = Get<bool>(reply, 4);
        return S_OK;
    }

    HRESULT GetProjectV2(SoapText login, SoapText password, SoapText projectID, int32_t* error, bool* v2,
                         SoapBlobOut* project) {
        if (!error || !v2 || !project)
            return E_POINTER;
        SoapReply reply;
        // error and v2 are in/out: their current values are sent, and the reply's values at slots
        // 3 and 4 overwrite them.
        const SoapInValue in[] = {Text(login), Text(password), Text(projectID), *error, *v2};
        HRESULT hr = Invoke(SoapOperationId::GetProjectV2, in, reply);
        if (Failed(hr))
            return hr;
        *error = Get<int32_t>(reply, 3);
        *v2 = Get<bool>(reply, 4);
        // Reset first, so a nil or missing project comes back as an empty optional.
        project->reset();
        if (auto* bytes = GetIf<std::vector<uint8_t>>(reply, 5))
            *project = std::move(*bytes);
        return S_OK;
    }

private:
    // A null text becomes SoapNil, which the envelope writer sends as a nil element, not as an
    // empty string.
    static SoapInValue Text(const SoapText& text) {
        if (!text)
            return SoapNil{};
        return *text;
    }

    template <typename T>
    static T* GetIf(SoapReply& reply, size_t index) {
        // A slot holds no value when the reply left the parameter out; GetIf then returns null,
        // and it also returns null when the slot holds another type.
        auto& slot = reply.values[index];
        return slot ? std::get_if<T>(&*slot) : nullptr;
    }

    // Required values are guaranteed by the reader.
    template <typename T>
    static T Get(SoapReply& reply, size_t index) {
        // Used only for slots the reader has already filled with type T.
        return std::get<T>(*reply.values[index]);
    }

    // Moves the string out of the reply, so each slot should be read once.
    static SoapTextOut GetText(SoapReply& reply, size_t index) {
        if (auto* text = GetIf<std::u16string>(reply, index))
            return std::move(*text);
        return std::nullopt;
    }

    // Parameter order is login, password, project, newRowVersion, error and result. That gives
    // reply slots 3, 4 and 5, although the in array ends at position 4 because result is out-only.
    HRESULT Save(SoapOperationId id, SoapText login, SoapText password, int64_t* newRowVersion,
                 int32_t* error, SoapTextOut* result, SoapBlob project) {
        if (!newRowVersion || !error || !result)
            return E_POINTER;
        SoapReply reply;
        // A null project goes out as nil; otherwise the span's bytes are sent.
        const SoapInValue blob = project ? SoapInValue(*project) : SoapInValue(SoapNil{});
        const SoapInValue in[] = {Text(login), Text(password), blob, *newRowVersion, *error};
        HRESULT hr = Invoke(id, in, reply);
        if (Failed(hr))
            return hr;
        *newRowVersion = Get<int64_t>(reply, 3);
        *error = Get<int32_t>(reply, 4);
        *result = GetText(reply, 5);
        return S_OK;
    }

    // Returns the first failure among writing, sending and reading; a write failure returns before
    // anything is sent.
    HRESULT Invoke(SoapOperationId id, std::span<const SoapInValue> in, SoapReply& reply) {
        const SoapOperation& operation = GetSoapOperation(id);
        // Clears whatever an earlier call on this proxy left in the transport before the new
        // envelope is written.
        this->CleanupClient();
        HRESULT hr = WriteSoapEnvelope(operation, in, this->RequestStream());
        if (Failed(hr))
            return hr;
        hr = this->SendRequest(operation.SoapActionLine());
        // The envelope may hold a whole project; it is not needed any more.
        this->CleanupClient();
        if (Failed(hr))
            return hr;
        hr = ReadSoapReply(operation, this->ResponseStream(), reply);
        // The reply body is released whether or not reading succeeded.
        this->ResponseStream().Clear();
        return hr;
    }
};

}  // namespace km::KestrelmondeWSClass

#pragma once
// Drawings a guest link opens without an account ("share-sheet", and "rfq-sheet" for the
// drawings attached to a request for quotation). The link's procedure resolves the token inside the database; the answer carries
// only the fields the guest page reads and a short-lived signed URL of the file.
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>

#include "app/services.hpp"
#include "functions/registry.hpp"

namespace norvane::server::functions {

struct GuestSheetSigner {
  std::string signing_key;
  std::string public_api_url;
  std::int64_t url_seconds = 120;
};

// The guest answer of a resolved sheet view {storagePath, fileType, sheetName, projectName,
// pageCount, markups}: the same fields with signedUrl in place of the object name (empty when
// the sheet has no file yet).
nlohmann::json guest_sheet_answer(const GuestSheetSigner& signer, const nlohmann::json& view,
                                  std::int64_t now);

Function share_sheet(Services& services);
// A drawing attached to the request of a supplier's quote link, {token, sheetId}.
Function rfq_sheet(Services& services);

}  // namespace norvane::server::functions

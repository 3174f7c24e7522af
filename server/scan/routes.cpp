/*
 * Registers the two functions of the upload scan and ties the stored-file sweeper's thread to one
 * of them, so the sweeper stops once the last copy of the wrapped handler is gone.
 */
#include "scan/routes.hpp"

#include "functions/invite_email.hpp"
#include "functions/upload_scan.hpp"
#include "scan/sweeper.hpp"

namespace norvane::server::scan {

void register_routes(Services& services) {
  // The sweeper lives as long as the function's handler, which the router holds.
  auto sweeper = std::make_shared<Sweeper>(services.pool, services.settings.data_dir / "storage");
  auto function = functions::upload_scan(std::make_shared<functions::UploadScanContext>(services));
  // The lambda never uses the sweeper; the capture alone keeps its thread running.
  function.handler = [handler = std::move(function.handler), sweeper](const http::Request& request,
                                                                      const auth::Caller& caller) {
    return handler(request, caller);
  };
  functions::add_function(services, std::move(function));
  functions::add_function(services, functions::invite_email(services));
}

}  // namespace norvane::server::scan

/*
 * Turns a signed-in user's coordinates into one weather word and a temperature text, fetched from
 * a configured upstream service. The position is snapped to a grid cell, and the cell with the
 * current hour forms the cache key; on a miss the cell's centre is sent upstream, the answer is
 * translated and the result kept. Refused requests get a 4xx status, while a missing configuration
 * or an upstream failure is still a 200 whose body tells the form what happened.
 */
#include "functions/kma_weather.hpp"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>

#include "app/http_client.hpp"
#include "auth/rate_limiter.hpp"
#include "http/json_body.hpp"

namespace norvane::server::functions {

using nlohmann::json;

namespace {

constexpr double kCellDegrees = 0.05;
constexpr long kUpstreamTimeoutSeconds = 5;
constexpr std::size_t kMaxCachedCells = 4096;

json answer(bool configured, const WeatherReading& reading) {
  return {{"configured", configured}, {"weather", reading.weather}, {"temperature", reading.temperature}};
}

// Keeps the shape of a normal answer, with configured true and both texts empty, and adds the
// reason as error. A client has to look at error, since the status is 200.
http::Response failed(const std::string& why) {
  auto body = answer(true, {});
  body["error"] = why;
  return http::json_response(200, body.dump());
}

// Successful readings per cell and hour; the whole map goes when it grows past its bound.
class WeatherCache {
 public:
  // Returns a copy made under the lock, so the reading stays valid if another thread clears the
  // map right afterwards.
  std::optional<WeatherReading> find(const std::string& key) {
    std::lock_guard lock(mutex_);
    auto it = entries_.find(key);
    if (it == entries_.end()) return std::nullopt;
    return it->second;
  }
  void keep(const std::string& key, const WeatherReading& reading) {
    std::lock_guard lock(mutex_);
    // Keys contain the hour, so entries of past hours are no longer looked up but still take space
    // until this clears them. At 4096 entries the map is emptied and the new reading becomes its
    // only one.
    if (entries_.size() >= kMaxCachedCells) entries_.clear();
    entries_[key] = reading;
  }

 private:
  std::mutex mutex_;
  std::map<std::string, WeatherReading> entries_;
};

std::string query_number(double value) {
  char text[32];
  std::snprintf(text, sizeof text, "%.4f", value);
  return text;
}

}  // namespace

// Rounds down to a cell number and returns the middle of that cell. Latitude 37.5665 / 0.05 is
// 751.33, so row 751 with centre 751.5 * 0.05 = 37.575.
std::optional<WeatherCell> weather_cell(double lat, double lng) {
  // NaN passes each of the range comparisons because they are all false for it, so the finite test
  // is needed as well.
  if (!std::isfinite(lat) || !std::isfinite(lng) || lat < -90 || lat > 90 || lng < -180 || lng > 180)
    return std::nullopt;
  WeatherCell cell;
  // floor, not a plain cast: -0.01 / 0.05 = -0.2 must become row -1. Truncation would give 0 and
  // merge the cells on both sides of the equator; the same holds for columns at the zero meridian.
  cell.row = static_cast<long>(std::floor(lat / kCellDegrees));
  cell.column = static_cast<long>(std::floor(lng / kCellDegrees));
  cell.lat = (static_cast<double>(cell.row) + 0.5) * kCellDegrees;
  cell.lng = (static_cast<double>(cell.column) + 0.5) * kCellDegrees;
  return cell;
}

std::optional<WeatherReading> read_weather_answer(const std::string& body) {
  auto parsed = http::parse_client_json(body);
  if (parsed.is_discarded() || !parsed.is_object()) return std::nullopt;
  // A missing key and a value that is not a string both read as empty.
  auto text = [&](const char* key) {
    auto it = parsed.find(key);
    return it != parsed.end() && it->is_string() ? it->get<std::string>() : std::string{};
  };
  auto sky = text("sky"), precipitation = text("precipitation");
  if (sky.empty() && precipitation.empty()) return std::nullopt;
  WeatherReading reading;
  // Precipitation is judged before the sky, so "rain" under a "clear" sky is 비. An unknown kind
  // such as "sleet" gives 기타; the sky decides only when precipitation is empty or "none".
  if (precipitation == "rain" || precipitation == "shower") reading.weather = "비";
  else if (precipitation == "snow") reading.weather = "눈";
  else if (!precipitation.empty() && precipitation != "none") reading.weather = "기타";
  else if (sky == "clear") reading.weather = "맑음";
  else if (sky == "partly" || sky == "cloudy" || sky == "overcast") reading.weather = "흐림";
  else reading.weather = "기타";
  auto temperature = parsed.find("temperature");
  if (temperature != parsed.end() && temperature->is_number()) {
    double value = temperature->get<double>();
    // A temperature that is absent, not a number or 100 degrees and beyond is left out, and the
    // reading still counts with its weather word alone.
    if (std::isfinite(value) && std::fabs(value) < 100) {
      char formatted[32];
      // Negative zero compares equal to 0 and is replaced, since printf would show it as "-0.0". A
      // value of -12.34 becomes "-12.3°C".
      std::snprintf(formatted, sizeof formatted, "%.1f°C", value == 0 ? 0.0 : value);
      reading.temperature = formatted;
    }
  }
  return reading;
}

Function kma_weather(Services& services) {
  const auto& weather = services.settings.weather;
  // The settings refused a service URL that is not https or to this machine.
  bool configured = !weather.service_key.empty() && !weather.service_url.empty();
  if (weather.service_key.empty()) {
    std::clog << "kma-weather: no weather service key (NORVANE_KMA_WEATHER_KEY); daily logs take the "
                 "weather typed by hand\n";
  } else if (!configured) {
    std::clog << "kma-weather: no weather service URL (NORVANE_KMA_WEATHER_URL); the weather fill is off\n";
  }
  // Cache and limiter are held by shared_ptr so that copies of the handler work on the same state.
  auto cache = std::make_shared<WeatherCache>();
  auto limiter = std::make_shared<auth::RateLimiter>(
      auth::Limit{weather.calls_per_user_per_minute, std::chrono::seconds(60)});
  return {"kma-weather",
          [&weather, configured, cache, limiter](const http::Request& request,
                                                 const auth::Caller& caller) -> http::Response {
            if (request.method != "POST") return function_error(405, "method_not_allowed", "Use POST");
            if (!caller.authenticated()) return function_error(401, "not_signed_in", "Sign in first");
            auto body = http::parse_client_json(request.body);
            auto number = [&](const char* key) -> std::optional<double> {
              if (body.is_discarded() || !body.is_object()) return std::nullopt;
              auto it = body.find(key);
              if (it == body.end() || !it->is_number()) return std::nullopt;
              return it->get<double>();
            };
            auto lat = number("lat"), lng = number("lng");
            auto cell = lat && lng ? weather_cell(*lat, *lng) : std::nullopt;
            // Comes before the configuration check, so bad coordinates are a 400 even where the
            // weather service is switched off.
            if (!cell) return function_error(400, "bad_coordinates", "lat and lng must be a position on Earth");
            if (!configured) return http::json_response(200, json{{"configured", false}, {"weather", ""}, {"temperature", ""}}.dump());
            // Counts the call before the cache is consulted, so cached answers use up the user's
            // allowance too.
            if (auto wait = limiter->take(caller.user_id)) {
              auto refused = function_error(429, "too_many_requests", "Too many weather requests");
              refused.headers.set("Retry-After", std::to_string(*wait));
              return refused;
            }
            // Whole hours since the epoch, not the age of a reading: one fetched at 10:59 is no
            // longer found at 11:00.
            auto hour = std::chrono::duration_cast<std::chrono::hours>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
            auto key = std::to_string(cell->row) + ":" + std::to_string(cell->column) + ":" + std::to_string(hour);
            if (auto cached = cache->find(key)) return http::json_response(200, answer(true, *cached).dump());
            // The configured URL may already carry a query of its own; then the coordinates are
            // appended with "&".
            auto separator = weather.service_url.find('?') == std::string::npos ? "?" : "&";
            auto response = get_with_bearer(
                weather.service_url + separator + "lat=" + query_number(cell->lat) + "&lng=" + query_number(cell->lng),
                weather.service_key, kUpstreamTimeoutSeconds);
            // Status 0 stands for no HTTP answer at all. None of the three failures is cached, so
            // the next request asks upstream again.
            if (response.status == 0) return failed("unreachable");
            if (response.status != 200) return failed("upstream status " + std::to_string(response.status));
            auto reading = read_weather_answer(response.body);
            if (!reading) return failed("unreadable answer");
            cache->keep(key, *reading);
            return http::json_response(200, answer(true, *reading).dump());
          },
          4096};
}

}  // namespace norvane::server::functions

#pragma once
// "kma-weather": a signed-in caller's site coordinates → the current weather as one of the daily
// log's five choices and a temperature text. The weather service's URL and key are settings;
// without a key the answer is {configured: false} and the form is typed by hand.
#include <optional>
#include <string>

#include "app/services.hpp"
#include "functions/registry.hpp"

namespace norvane::server::functions {

// A cell of about 5 km: the upstream is asked once per cell and hour.
struct WeatherCell {
  long row = 0, column = 0;
  double lat = 0, lng = 0;  // the cell's centre, sent upstream instead of the exact site
};
std::optional<WeatherCell> weather_cell(double lat, double lng);

struct WeatherReading {
  std::string weather;      // "맑음", "흐림", "비", "눈" or "기타"
  std::string temperature;  // "12.3°C", or empty
};
// The upstream's answer {sky, precipitation, temperature}; nullopt when it is not one.
std::optional<WeatherReading> read_weather_answer(const std::string& body);

Function kma_weather(Services& services);

}  // namespace norvane::server::functions

import { defineNamespace } from "../../../text/nested/define";

// The daily log's weather button and its tips.
export const weather = defineNamespace(
  {
    auto: "날씨 불러오기",
    fetching: "불러오는 중…",
    noLocation: "프로젝트 위치(위도·경도)가 없어 날씨를 불러올 수 없습니다.",
    notConfigured: "날씨 서비스가 설정되지 않았습니다. 직접 입력하세요.",
    failed: "날씨를 불러오지 못했습니다. 직접 입력하세요.",
    busy: "날씨 서비스에 요청이 몰렸습니다. 잠시 후 다시 시도하거나 직접 입력하세요.",
  },
  {
    auto: "Fetch weather",
    fetching: "Fetching…",
    noLocation: "The project has no location (latitude and longitude), so the weather cannot be fetched.",
    notConfigured: "The weather service is not set up. Type the weather in.",
    failed: "Could not fetch the weather. Type it in.",
    busy: "The weather service is busy. Try again shortly or type the weather in.",
  },
);

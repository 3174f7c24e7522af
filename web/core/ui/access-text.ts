import { defineNamespace } from "../../text/nested/define";

export const access = defineNamespace(
  {
    askOwner: "프로젝트 소유자에게 권한을 요청하세요.",
    askOrgAdmin: "조직 관리자에게 권한을 요청하세요.",
  },
  {
    askOwner: "Ask the project owner for access.",
    askOrgAdmin: "Ask your organisation admin for access.",
  },
);

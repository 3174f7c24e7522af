// The standalone text tables, each {ko, en} and read as TABLE[lang], one line each.
export { TIME_AGO_STRINGS } from "../communication/time-ago-text";
export { INBOX_STRINGS } from "../communication/inbox/inbox-text";
export { AGENT_ACTIVITY_STRINGS } from "../assistant/agents/agent-activity-text";

import { defineNamespace } from "../../text/nested/define";

// Texts of the action inbox page, read as INBOX_STRINGS[lang].
export const INBOX_STRINGS = defineNamespace(
  {
    kicker: "인박스",
    title: "해야 할 일",
    subtitle: "모든 프로젝트에서 내가 확인하고 처리할 일을 모았습니다.",
    loading: "인박스를 불러오는 중…",
    error: "인박스를 불러오지 못했습니다. 잠시 후 다시 시도해 주세요.",
    empty: "지금 처리할 일이 없습니다.",
    accept: "수락",
    approve: "승인",
    categories: {
      awaiting_ack: "확인 대기",
      my_actions: "내 할 일",
      waiting_on_others: "다른 사람 대기",
      overdue: "기한 초과",
    },
    emptyBy: {
      awaiting_ack: "확인할 통보가 없습니다.",
      my_actions: "맡은 일이 없습니다.",
      waiting_on_others: "다른 사람을 기다리는 일이 없습니다.",
      overdue: "기한이 지난 일이 없습니다.",
    },
  },
  {
    kicker: "Inbox",
    title: "To do",
    subtitle: "What you need to acknowledge and handle, gathered from all your projects.",
    loading: "Loading your inbox…",
    error: "The inbox could not be loaded. Please try again in a moment.",
    empty: "Nothing to handle right now.",
    accept: "Accept",
    approve: "Approve",
    categories: {
      awaiting_ack: "To acknowledge",
      my_actions: "My actions",
      waiting_on_others: "Waiting on others",
      overdue: "Overdue",
    },
    emptyBy: {
      awaiting_ack: "No notices to acknowledge.",
      my_actions: "Nothing is assigned to you.",
      waiting_on_others: "Nothing is waiting on others.",
      overdue: "Nothing is overdue.",
    },
  },
);

import { defineNamespace } from "../../text/nested/define";

export const groups = defineNamespace(
  {
    manageBtn: "그룹 관리",
    manageTitle: "멤버 그룹",
    close: "닫기",
    name: "이름",
    namePlaceholder: "예: 설비팀",
    color: "색",
    add: "추가",
    delete: "삭제",
    deleteConfirm: "이 그룹을 삭제할까요? 멤버는 프로젝트에 그대로 남습니다.",
    addedEmpty: "아직 그룹이 없습니다",
    selectHint: "왼쪽에서 그룹을 고르세요",
    memberCount: (n: number) => `${n}명`,
    membersLabel: (name: string) => `${name} 멤버`,
  },
  {
    manageBtn: "Manage groups",
    manageTitle: "Member groups",
    close: "Close",
    name: "Name",
    namePlaceholder: "e.g. MEP team",
    color: "Colour",
    add: "Add",
    delete: "Delete",
    deleteConfirm: "Delete this group? Its members stay in the project.",
    addedEmpty: "No groups yet",
    selectHint: "Pick a group on the left",
    memberCount: (n: number) => (n === 1 ? "1 member" : `${n.toLocaleString("en-US")} members`),
    membersLabel: (name: string) => `Members of ${name}`,
  },
);

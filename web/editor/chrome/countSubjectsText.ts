// The count bar's own controls: adding a subject to count.
import { defineNamespace } from "../../text/nested/define";

export const countSubjects = defineNamespace(
  { add: "분류 추가", namePlaceholder: "분류명", nameLabel: "새 카운트 분류" },
  { add: "Add subject", namePlaceholder: "Subject name", nameLabel: "New count subject" },
);

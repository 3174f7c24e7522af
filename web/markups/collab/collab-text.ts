import { defineNamespace } from "../../text/nested/define";

// Texts of the collaboration surfaces; the editor role labels go with EDITOR_ROLE_FLAGS.
export const collab = defineNamespace(
  {
    roles: { owner: "소유자", editor: "편집자", reviewer: "검토자", viewer: "뷰어" },
  },
  {
    roles: { owner: "Owner", editor: "Editor", reviewer: "Reviewer", viewer: "Viewer" },
  },
);

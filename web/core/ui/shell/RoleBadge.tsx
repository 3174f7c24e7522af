import { isProjectRole, PROJECT_ROLE_META, projectRoleLabel } from "../../identity/project-roles";
import { ShellBadge } from "./ShellControls";

export function RoleBadge({ role, lang, dot }: { role: string; lang: string; dot?: boolean }) {
  const tone = isProjectRole(role) ? PROJECT_ROLE_META[role].tone : "neutral";
  return (
    <ShellBadge variant={tone} dot={dot}>
      {projectRoleLabel(role, lang)}
    </ShellBadge>
  );
}

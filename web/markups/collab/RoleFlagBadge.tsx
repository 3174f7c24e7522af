// A project role as the editor shows it: the badge style of its flags and its label.
import { Badge } from "../../core/ui/scoped/Badge";
import { useDictionary } from "../../text/lang";
import { EDITOR_ROLE_FLAGS, editorRoleFlags } from "../roleFlags";

export function RoleFlagBadge({ role }: { role: string }) {
  const labels = useDictionary().collab.roles;
  const known = Object.hasOwn(EDITOR_ROLE_FLAGS, role) ? (role as keyof typeof labels) : "viewer";
  return <Badge variant={editorRoleFlags(known).badge}>{labels[known]}</Badge>;
}

export function useRoleLabel(): (role: string) => string {
  const labels = useDictionary().collab.roles;
  return (role) => labels[Object.hasOwn(EDITOR_ROLE_FLAGS, role) ? (role as keyof typeof labels) : "viewer"];
}

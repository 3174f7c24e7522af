// The template report navigator's groups: each part with a file and the sections its template
// sections place there, then the rest under "기타"; one unnamed group without such parts.
import type { FilledSection } from "../sections/types";
import type { TemplatePart, TemplateSection } from "../templates/types";

export interface NavGroup {
  part: TemplatePart | null;
  sections: FilledSection[];
}

export function navGroups(filled: readonly FilledSection[], sections: readonly TemplateSection[], parts: readonly TemplatePart[]): NavGroup[] {
  const withFiles = parts.filter((p) => p.storage_path);
  if (withFiles.length === 0) return [{ part: null, sections: [...filled] }];
  const partOf = new Map(sections.map((s) => [s.title, s.partId]));
  const groups: NavGroup[] = withFiles.map((part) => ({ part, sections: filled.filter((f) => partOf.get(f.title) === part.id) }));
  const placed = new Set(groups.flatMap((g) => g.sections));
  const rest = filled.filter((f) => !placed.has(f));
  return rest.length ? [...groups, { part: null, sections: rest }] : groups;
}

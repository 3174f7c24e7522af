import {
  Circle, Cloud, Hash, Hexagon, Highlighter, MessageSquareText, MoveHorizontal, MoveUpRight, Ruler, Shapes, Sparkles,
  Square, Tag, Type, Waypoints, type LucideIcon,
} from "lucide-react";
import type { TakeoffKind } from "./takeoff";

export const MARKUP_KIND_ICONS: Readonly<Record<TakeoffKind, LucideIcon>> = {
  rect: Square,
  area: Hexagon,
  length: Ruler,
  count: Hash,
  dimension: MoveHorizontal,
  text: Type,
  ai: Sparkles,
  symbol: Shapes,
  cloud: Cloud,
  callout: MessageSquareText,
  arrow: MoveUpRight,
  highlight: Highlighter,
  oval: Circle,
  polyline: Waypoints,
  other: Tag,
};

export function MarkupKindIcon({ kind, size = 14, color }: { kind: string; size?: number; color?: string }) {
  const Glyph = Object.hasOwn(MARKUP_KIND_ICONS, kind) ? MARKUP_KIND_ICONS[kind as TakeoffKind] : MARKUP_KIND_ICONS.other;
  return <Glyph size={size} strokeWidth={2} color={color} aria-hidden="true" focusable="false" />;
}

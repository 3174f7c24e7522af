import type { CSSProperties } from "react";
import {
  Bell, Calculator, Check, ChevronDown, ChevronLeft, ChevronRight, Circle, Cloud, Contrast, Crosshair, Crown,
  Ellipsis, Eye, Folder, Grid3x3, Hand, Hash, Highlighter, History, Info, Layers, Lock, Magnet, Mail, MapPin, Menu,
  MessageCircle, MessageSquare, Mic, Minus, Monitor, Moon, MousePointer2, MoveHorizontal, MoveUpRight, Package,
  Pencil, Pentagon, Plus, Redo2, RotateCcw, Ruler, Save, Scale, Search, Send, Settings, Share2, Sparkles, Spline,
  Square, SquareDashed, Star, Sun, Tablet, Tag, Trash2, TriangleAlert, Type, Undo2, User, Users, WandSparkles, X,
  ZoomIn, ZoomOut, type LucideIcon,
} from "lucide-react";

const GLYPHS = {
  cursor: MousePointer2, hand: Hand, zoomIn: ZoomIn, zoomOut: ZoomOut, ruler: Ruler, calibrate: Crosshair,
  area: Pentagon, length: Ruler, count: Hash, rect: Square, text: Type, dimension: MoveHorizontal, cloud: Cloud,
  callout: MessageSquare, arrow: MoveUpRight, highlight: Highlighter, oval: Circle, polyline: Spline,
  magic: WandSparkles, sparkle: Sparkles, layers: Layers, undo: Undo2, redo: Redo2, save: Save, search: Search,
  menu: Menu, close: X, check: Check, checkSm: Check, edit: Pencil, trash: Trash2, chevDown: ChevronDown,
  chevRight: ChevronRight, chevLeft: ChevronLeft, sun: Sun, moon: Moon, monitor: Monitor, tablet: Tablet,
  contrast: Contrast, plus: Plus, minus: Minus, dots: Ellipsis, eye: Eye, grid: Grid3x3, settings: Settings,
  comment: MessageCircle, history: History, folder: Folder, scale: Scale, reset: RotateCcw, user: User,
  users: Users, share: Share2, bell: Bell, pin: MapPin, mic: Mic, send: Send, warn: TriangleAlert, info: Info,
  magnet: Magnet, calc: Calculator, tag: Tag, star: Star, crown: Crown, lock: Lock, mail: Mail, hash: Hash,
  package: Package,
} satisfies Record<string, LucideIcon>;

export type IconName = keyof typeof GLYPHS;
export const ICON_NAMES = Object.keys(GLYPHS) as IconName[];

export interface IconProps {
  name: IconName | (string & {});
  size?: number;
  sw?: number;
  className?: string;
  style?: CSSProperties;
  "aria-label"?: string;
}

// "checkSm" is drawn with a heavier stroke so that it reads at small sizes.
export function Icon({ name, size = 20, sw = 1.7, className, style, "aria-label": label }: IconProps) {
  const Glyph: LucideIcon | undefined = Object.hasOwn(GLYPHS, name) ? GLYPHS[name as IconName] : undefined;
  if (!Glyph) return null;
  return (
    <Glyph
      size={size}
      strokeWidth={name === "checkSm" ? sw + 0.6 : sw}
      className={className}
      style={style}
      aria-hidden={label ? undefined : true}
      aria-label={label}
      role={label ? "img" : undefined}
      focusable="false"
    />
  );
}

import { avatarColor } from "../../identity/avatar-color";
import "./avatar.css";

export interface AvatarUser {
  name: string;
  id?: string;
  initial?: string;
  color?: string;
}

const FONT_SIZES: Record<number, number> = { 26: 11, 28: 12, 30: 13, 32: 13, 38: 16 };

export function avatarFontSize(size: number): number {
  return FONT_SIZES[size] ?? Math.round(size * 0.42);
}

export function Avatar({ user, size = 32, ring }: { user: AvatarUser; size?: number; ring?: boolean }) {
  const initial = user.initial ?? Array.from(user.name)[0] ?? "";
  return (
    <span
      className={ring ? "dv-avatar dv-avatar--ring" : "dv-avatar"}
      title={user.name}
      style={{
        width: size,
        height: size,
        fontSize: avatarFontSize(size),
        background: user.color ?? avatarColor(user.id ?? user.name),
      }}
    >
      {initial}
    </span>
  );
}

export function AvatarStack({ users, max = 4, size = 28 }: { users: readonly AvatarUser[]; max?: number; size?: number }) {
  const shown = users.slice(0, max);
  const rest = users.length - shown.length;
  return (
    <span className="dv-avatar-stack">
      {shown.map((user, index) => (
        <span
          key={user.id ?? `${user.name}-${index}`}
          style={{ marginLeft: index === 0 ? 0 : -size * 0.34, zIndex: shown.length - index }}
          className="dv-avatar-stack__item"
        >
          <Avatar user={user} size={size} ring />
        </span>
      ))}
      {rest > 0 && (
        <span className="dv-avatar-stack__more" style={{ height: size, minWidth: size, marginLeft: -size * 0.34 }}>
          +{rest}
        </span>
      )}
    </span>
  );
}

import {
  cloneElement,
  useCallback,
  useEffect,
  useId,
  useLayoutEffect,
  useRef,
  useState,
  type ReactElement,
  type ReactNode,
  type Ref,
} from "react";
import { createPortal } from "react-dom";
import { placeTooltip, viewportSize, type Side } from "../overlay/placement";
import styles from "./Tooltip.module.css";

type Handler = (event: never) => void;
interface WrappedProps {
  ref?: Ref<HTMLElement>;
  onPointerEnter?: Handler;
  onPointerLeave?: Handler;
  onFocus?: Handler;
  onBlur?: Handler;
  "aria-describedby"?: string;
}

export interface TooltipProps {
  content: ReactNode;
  shortcut?: string;
  delay?: number;
  side?: Side;
  children: ReactElement<WrappedProps>;
}

function assignRef<T>(ref: Ref<T> | undefined, value: T): void {
  if (typeof ref === "function") ref(value);
  else if (ref) (ref as { current: T }).current = value;
}

export function Tooltip({ content, shortcut, delay = 300, side = "bottom", children }: TooltipProps) {
  const [shown, setShown] = useState(false);
  const [position, setPosition] = useState<{ x: number; y: number } | null>(null);
  const anchor = useRef<HTMLElement | null>(null);
  const bubble = useRef<HTMLDivElement>(null);
  const timer = useRef<ReturnType<typeof setTimeout> | undefined>(undefined);
  const id = useId();

  const hide = useCallback(() => {
    clearTimeout(timer.current);
    setShown(false);
    setPosition(null);
  }, []);
  const arm = () => {
    clearTimeout(timer.current);
    timer.current = setTimeout(() => setShown(true), delay);
  };

  const place = useCallback(() => {
    const target = anchor.current?.getBoundingClientRect();
    const box = bubble.current?.getBoundingClientRect();
    if (!target || !box) return;
    const at = placeTooltip(
      { left: target.left, top: target.top, width: target.width, height: target.height },
      { width: box.width, height: box.height },
      side,
      viewportSize(),
    );
    setPosition({ x: at.x, y: at.y });
  }, [side]);

  useLayoutEffect(() => {
    if (shown) place();
  }, [shown, place]);

  useEffect(() => {
    if (!shown) return;
    window.addEventListener("scroll", place, true);
    window.addEventListener("resize", place);
    return () => {
      window.removeEventListener("scroll", place, true);
      window.removeEventListener("resize", place);
    };
  }, [shown, place]);

  useEffect(() => () => clearTimeout(timer.current), []);

  const own = children.props;
  const chain =
    (theirs: Handler | undefined, ours: () => void) =>
    (event: never): void => {
      theirs?.(event);
      ours();
    };

  return (
    <>
      {cloneElement(children, {
        ref: (node: HTMLElement | null) => {
          anchor.current = node;
          assignRef(own.ref, node as HTMLElement);
        },
        onPointerEnter: chain(own.onPointerEnter, arm),
        onPointerLeave: chain(own.onPointerLeave, hide),
        onFocus: chain(own.onFocus, arm),
        onBlur: chain(own.onBlur, hide),
        "aria-describedby": shown ? id : own["aria-describedby"],
      })}
      {shown &&
        createPortal(
          <div
            ref={bubble}
            id={id}
            role="tooltip"
            className={styles.bubble}
            style={position ? { left: position.x, top: position.y } : undefined}
          >
            {content}
            {shortcut && <kbd className={styles.key}>{shortcut}</kbd>}
          </div>,
          document.body,
        )}
    </>
  );
}

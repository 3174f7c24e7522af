import { useEffect, useState } from "react";

export const TABLET_BELOW_PX = 1280;

export function isTabletWidth(width: number): boolean {
  return width < TABLET_BELOW_PX;
}

/** Whether the window is narrower than the desktop layout, tested again on every resize. */
export function useTabletLayout(): boolean {
  const [tablet, setTablet] = useState(() => isTabletWidth(window.innerWidth));
  useEffect(() => {
    const check = () => setTablet(isTabletWidth(window.innerWidth));
    window.addEventListener("resize", check);
    check();
    return () => window.removeEventListener("resize", check);
  }, []);
  return tablet;
}

// A collapsible floating panel opened at its slot's default place and width.
import type { ReactNode } from "react";
import { FloatingPanel } from "../../core/ui/scoped/FloatingPanel";
import { defaultPanelPosition, windowSize, type PanelSlot } from "./panelLayout";

export interface SlotPanelProps {
  slot: PanelSlot;
  title: string;
  open: boolean;
  onClose(): void;
  children: ReactNode;
}

export function SlotPanel({ slot, title, open, onClose, children }: SlotPanelProps) {
  return (
    <FloatingPanel title={title} open={open} onClose={onClose} defaultPosition={defaultPanelPosition(slot, windowSize()?.width)} width={slot.width} collapsible>
      {children}
    </FloatingPanel>
  );
}

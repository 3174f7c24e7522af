import { Button } from "../../core/ui/scoped/Button";
import { NumberInput } from "../../core/ui/scoped/NumberInput";
import { Popover } from "../../core/ui/scoped/Popover";
import type { Point } from "../../markups/markup";
import { useDictionary } from "../../text/lang";
import styles from "./editor.module.css";

export const CALIBRATION_LENGTH = { initial: 1000, min: 0.01, step: 10 } as const;

interface CalibrationPopoverProps {
  anchor: Point | null;
  length: number;
  onLengthChange(length: number): void;
  onConfirm(): void;
  onCancel(): void;
}

export function CalibrationPopover({ anchor, length, onLengthChange, onConfirm, onCancel }: CalibrationPopoverProps) {
  const c = useDictionary().calibration;
  return (
    <Popover open={!!anchor} anchor={anchor ?? { x: 0, y: 0 }} onClose={onCancel}>
      <form
        className={styles.calibration}
        onSubmit={(event) => {
          event.preventDefault();
          onConfirm();
        }}
      >
        <NumberInput label={c.knownLength} unit="mm" value={length} min={CALIBRATION_LENGTH.min} step={CALIBRATION_LENGTH.step} onValueChange={onLengthChange} showSteppers={false} />
        <div className={styles.calibrationActions}>
          <Button variant="ghost" size="sm" onClick={onCancel}>
            {c.cancel}
          </Button>
          <Button type="submit" size="sm">
            {c.confirm}
          </Button>
        </div>
      </form>
    </Popover>
  );
}

import { Icon, type IconName } from "../icon";
import { joinClasses } from "../join-classes";
import styles from "./Button.module.css";

export interface SegmentOption<V extends string> {
  value: V;
  label: string;
  icon?: IconName;
  disabled?: boolean;
}

export interface SegmentedControlProps<V extends string> {
  options: readonly SegmentOption<V>[];
  value: V;
  onChange: (value: V) => void;
  lg?: boolean;
  "aria-label"?: string;
}

export function SegmentedControl<V extends string>({ options, value, onChange, lg, ...aria }: SegmentedControlProps<V>) {
  return (
    <div role="radiogroup" aria-label={aria["aria-label"]} className={joinClasses(styles.segmented, lg && styles.segmentedLg)}>
      {options.map((option) => (
        <button
          key={option.value}
          type="button"
          role="radio"
          aria-checked={option.value === value}
          aria-label={option.label}
          title={option.label}
          disabled={option.disabled}
          className={styles.segment}
          onClick={() => onChange(option.value)}
        >
          {option.icon && <Icon name={option.icon} size={16} />}
          {!option.icon && option.label}
        </button>
      ))}
    </div>
  );
}

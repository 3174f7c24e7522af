import { Icon, type IconName } from "../icon";
import "./count-tabs.css";

export interface CountTab<V extends string> {
  value: V;
  label: string;
  icon?: IconName;
  count?: number;
}

export interface CountTabsProps<V extends string> {
  tabs: readonly CountTab<V>[];
  value: V;
  onChange: (value: V) => void;
}

export function CountTabs<V extends string>({ tabs, value, onChange }: CountTabsProps<V>) {
  return (
    <div className="sh-tabs" role="tablist">
      {tabs.map((tab) => (
        <button
          key={tab.value}
          type="button"
          role="tab"
          aria-selected={tab.value === value}
          className="sh-tabs__tab"
          onClick={() => onChange(tab.value)}
        >
          {tab.icon && <Icon name={tab.icon} size={16} />}
          {tab.label}
          {tab.count !== undefined && <span className="sh-tabs__count tnum">{tab.count}</span>}
        </button>
      ))}
    </div>
  );
}

begin
  SelectAll;
  Scale('X', 2);
end.
